class N { N@ next; } void f() { N@ n = N(); int r = 0; r += @n.next = N(); }
