// Q-VARO ordered-delivery visualizer: the program entry.

int main() { return 0; }
