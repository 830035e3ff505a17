// The whole of a rules library, linked with what it declares and nothing
// else: that this program links is the proof (cmake/BmRules.cmake).
int main() { return 0; }
