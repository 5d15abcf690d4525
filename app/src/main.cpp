// Halvoria Sondrel: the desktop application for the crews and owners of
// fishing vessels. Everything starts in run_app().
#include "shell/run_app.hpp"

int main() { sondrel::run_app(); }
