// Functions of the skin's build-time scripts: the VARIABLE scripts call them while the skin is read.
string Name() { return "knob"; }
string Twice(const string &in text) { return text + text; }
