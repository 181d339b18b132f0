// placeholder until the sample generator is built
int main() { return 0; }
