#pragma once
// Where the instrument's files live. What we ship (pictures, font, default
// samples) is read-only and found from the executable: data/ beside it in the
// build tree, ../share/orbiloom once installed. What the musician makes (the
// scene, window settings, recordings, added samples) goes to their own folder:
// ORBILOOM_USER_FOLDER, else $XDG_DATA_HOME/orbiloom, else
// ~/.local/share/orbiloom; a build-tree run keeps everything in its data/.
#include <string>
#include <vector>

class DataFolders {
public:
    // What a layout is worked out from; tests fill it by hand.
    struct Environment {
        std::string executable;   // real path of the running program
        bool besideData = false;  // a data/ folder sits beside it (the build tree)
        std::string userFolder;   // ORBILOOM_USER_FOLDER; empty when unset
        std::string xdgDataHome;  // XDG_DATA_HOME; empty when unset
        std::string home;         // HOME, or the password entry's home
    };
    struct Layout {
        std::string shipped;  // read-only data, absolute, ends in '/'
        std::string user;     // the musician's folder, absolute, ends in '/'
    };

    static Environment fromProcess();
    static Layout resolve(const Environment& env);
    // Makes layout this process's: the toolkit's data folder becomes the
    // shipped one. With prepare, the musician's folder is created when missing
    // (first run) and checked for writing; false, with problem() set and
    // logged, when it cannot be written. The instrument plays on either way.
    // An empty user folder stands for the toolkit's data folder (tests).
    static bool setUp(const Layout& layout, bool prepare);
    // Why the musician's folder cannot be written, for the musician; empty when
    // it can (or was not checked).
    static const std::string& problem();

    // The musician's folder and what lives there, absolute; before setUp
    // (tests, tools), the toolkit's data folder.
    static std::string user();
    static std::string scene();           // orbiloom.dat
    static std::string scenes();          // scenes/, the named scenes (no trailing slash)
    static std::string windowSettings();  // window.xml
    static std::string recordings();      // recordings/ (no trailing slash)
    static std::string userSamples();     // sfx/ (no trailing slash)
    static std::string shippedSamples();  // sfx/ of the shipped data (no trailing slash)
    // The folders the sample bank joins: shipped first, then the musician's
    // when it exists and is another folder (not so in the build tree).
    static std::vector<std::string> sampleFolders();
};
