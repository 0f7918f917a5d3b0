/* Listens to a JACK client's left output and prints, for every sound that
 * begins after a silence, the moment it reached the server: the monotonic
 * clock (seconds) as the period reaches this client, plus the frames into it. Also prints
 * the server's xruns as they happen. Usage: jack_onsets CLIENT:PORT
 * Lines: "onset SECONDS", "xrun", "ready". Ends on SIGTERM or end of stdin. */
#include <jack/jack.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#define QUEUE 1024
static const float threshold = 0.02f;   /* a sound's first sample above this */
static const double quietSeconds = 0.1; /* after at least this long below it */

static jack_client_t* client;
static jack_port_t* in;
static double onsets[QUEUE];
static atomic_uint written, xruns;
static unsigned quietFrames, quietNeeded;
static atomic_int stop;

static double monotonic(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

static int process(jack_nframes_t n, void* arg) {
    (void)arg;
    /* The period reaches this client now, the program's frames in it. */
    const double periodStart = monotonic();
    const float* x = jack_port_get_buffer(in, n);
    const double rate = (double)jack_get_sample_rate(client);
    for (jack_nframes_t i = 0; i < n; ++i) {
        const float a = x[i] < 0 ? -x[i] : x[i];
        if (a < threshold) {
            ++quietFrames;
            continue;
        }
        if (quietFrames >= quietNeeded) {
            unsigned w = atomic_load(&written);
            onsets[w % QUEUE] = periodStart + (double)i / rate;
            atomic_store(&written, w + 1);
        }
        quietFrames = 0;
    }
    return 0;
}

static int onXrun(void* arg) {
    (void)arg;
    atomic_fetch_add(&xruns, 1);
    return 0;
}

static void onSignal(int s) {
    (void)s;
    atomic_store(&stop, 1);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: jack_onsets CLIENT:PORT\n");
        return 2;
    }
    signal(SIGTERM, onSignal);
    signal(SIGINT, onSignal);
    client = jack_client_open("latency-listener", JackNoStartServer, NULL);
    if (!client) {
        fprintf(stderr, "jack_onsets: no server\n");
        return 1;
    }
    in = jack_port_register(client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    quietNeeded = (unsigned)(quietSeconds * jack_get_sample_rate(client));
    quietFrames = quietNeeded;
    jack_set_process_callback(client, process, NULL);
    jack_set_xrun_callback(client, onXrun, NULL);
    if (jack_activate(client) != 0 || jack_connect(client, argv[1], jack_port_name(in)) != 0) {
        fprintf(stderr, "jack_onsets: cannot listen to %s\n", argv[1]);
        jack_client_close(client);
        return 1;
    }
    printf("ready\n");
    fflush(stdout);
    unsigned read = 0, xrunsSeen = 0;
    while (!atomic_load(&stop)) {
        usleep(2000);
        const unsigned w = atomic_load(&written);
        for (; read < w; ++read) printf("onset %.6f\n", onsets[read % QUEUE]);
        const unsigned x = atomic_load(&xruns);
        for (; xrunsSeen < x; ++xrunsSeen) printf("xrun\n");
        fflush(stdout);
    }
    jack_client_close(client);
    return 0;
}
