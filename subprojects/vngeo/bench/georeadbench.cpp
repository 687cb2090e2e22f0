// Exits at once with status 0, which an empty main returns implicitly.
int main(){}
