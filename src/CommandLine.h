#pragma once
// What the command line asks for: the instrument on a scene (a PATH, or the
// musician's orbiloom.dat without one), an offline rendering (--render ...),
// the usage (--help) or the version (--version). --audio goes with the
// instrument or a rendering. The usage text lives here and only here.
#include <string>
#include <vector>

class CommandLine {
public:
    enum class Action { play, render, help, version, error };

    Action action = Action::play;
    std::string scene;                    // play: the PATH as given; "" for orbiloom.dat
    std::string audio;                    // --audio's value as given; "" for none
    std::vector<std::string> renderArgs;  // render: the arguments without --audio
    std::string error;                    // error: what is wrong, for the musician

    // args without the program name.
    static CommandLine parse(const std::vector<std::string>& args);
    // Every form of the command, one a line, each ending in a newline.
    static const char* usage();
    // --help's text: the usage, then a line for every option.
    static std::string help();
    static const char* version();  // "0.1.0"
};
