// Included by the model's script file.
double Half(double value) { return value / 2; }
