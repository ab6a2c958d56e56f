class N { N(int x) final { } }
