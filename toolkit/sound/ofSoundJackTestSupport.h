#pragma once
// For tests: a JACK server of the test's own on the dummy backend (no sound
// card, its own name, never the machine's default), and a client that records
// what another client's ports send: its stereo outputs and its MIDI, each
// stamped with the server's frame count.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ofJackTestServer {
public:
    ofJackTestServer() = default;
    ~ofJackTestServer();  // stops the server
    ofJackTestServer(const ofJackTestServer&) = delete;
    ofJackTestServer& operator=(const ofJackTestServer&) = delete;

    // Runs `jackd -n NAME -S -d dummy -r RATE -p PERIOD` and makes it this
    // process's default server (JACK_DEFAULT_SERVER). False with the reason
    // when jackd is missing or no client can reach it within 10 s.
    bool start(const std::string& name, int rate, int period, std::string& error);
    void stop();              // SIGTERM, then waits for it; the variable is cleared
    static bool available();  // jackd is installed

private:
    int pid = -1;
};

class ofJackRecorder {
public:
    struct Midi {
        std::uint64_t frame;  // the server's frame count
        std::vector<std::uint8_t> bytes;
    };

    ofJackRecorder();
    ~ofJackRecorder();
    ofJackRecorder(const ofJackRecorder&) = delete;
    ofJackRecorder& operator=(const ofJackRecorder&) = delete;

    // Joins the default server and connects from `client`'s ports out_left,
    // out_right and midi_out. Room for `seconds` of audio and 100,000 events.
    bool open(const std::string& client, double seconds, std::string& error);
    void close();
    // What has arrived: audio frame i is the server's frame firstFrame() + i.
    std::uint64_t firstFrame() const;
    std::vector<float> left() const;
    std::vector<Midi> midi() const;
    int rate() const;
    // The full names of the ports connected to a port ("client:port").
    std::vector<std::string> connections(const std::string& port) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
