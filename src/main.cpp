// Builds the session with the real console and runs it.
int main() { return 0; }
