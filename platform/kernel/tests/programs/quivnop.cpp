// Does nothing: the trivial program of the process start bench.
int main() { return 0; }
