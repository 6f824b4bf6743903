/*
 * Parses the command line, then either prints the parser's output and exits with its code, or runs
 * the app.
 */
#include <iostream>

#include "app/App.h"
#include "app/Options.h"

int main(int argc, char** argv) {
    const app::ParseOutcome parsed = app::parseOptions(argc, argv);
    if (!parsed.options) {
        (parsed.exitCode == 0 ? std::cout : std::cerr) << parsed.output << '\n';
        return parsed.exitCode;
    }
    return app::runApp(*parsed.options, std::cout, std::cerr);
}
