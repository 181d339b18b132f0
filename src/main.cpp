// Wires the platform into the program and runs it.
int main() { return 0; }
