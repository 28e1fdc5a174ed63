/*
    Plays a steady voiced tone into the two inputs of a running JACK client and
    records that client's two outputs, and the tone itself, in the same cycles.
    Over the last second it compares the output level with the input level of each
    channel and exits with 0 when the gain is the expected one, within a tolerance.

        jack_level_probe CLIENT SECONDS LEVEL_DB EXPECTED_GAIN_DB TOLERANCE_DB

    The player and the recorder are two JACK clients of their own, so that the graph
    runs player -> CLIENT -> recorder without a loop: every cycle the recorder sees
    the output that CLIENT made from the tone of that very cycle.
*/

#include <jack/jack.h>

#include <math.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Enum constants, because C needs integer constant expressions for the sizes of the static arrays
   below; a const int would not do. */
enum
{
    numChannels = 2,
    numHarmonics = 5
};

static const double fundamentalHz = 150.0;

static jack_client_t* player;
static jack_client_t* recorder;
static jack_port_t* playPorts[numChannels];
static jack_port_t* toneCopies[numChannels];
static jack_port_t* results[numChannels];

/* This and the next three values are set in main before the clients are activated and are only
   read afterwards, so the callbacks use them without atomics. */
static double amplitude;
static double sampleRate;
static long totalFrames; /* frames of tone played */
static long measuredFrames; /* the last second of them */

/* Set by main once all ports are connected; the player's callback starts the tone in its next
   cycle. */
static atomic_int playing;
static atomic_long startFrame = -1; /* frame time of the tone's first sample */
/* Counted on channel 0 alone. Main waits until it reaches measuredFrames. */
static atomic_long framesMeasured;

/* Each buffer holds measuredFrames samples, filled by the recorder's callback and read by main
   after that client has been deactivated. */
static float* recordedTone[numChannels];
static float* recordedOutput[numChannels];

/** A voice-like tone: a fundamental with falling harmonics, all below the
    leveler's 900 Hz voiced band edge. Its period divides the sample rate, so a
    second of it holds whole periods and its RMS is exact. */
static float toneSample (long index)
{
    double sum = 0.0;

    /* The partials lie at 150, 300, 450, 600 and 750 Hz with amplitudes 1, 1/2, 1/3, 1/4 and 1/5.
       At 48 kHz one period is 320 samples. */
    for (int k = 1; k <= numHarmonics; ++k)
        sum += sin (2.0 * M_PI * fundamentalHz * k * (double) index / sampleRate) / k;

    return (float) (amplitude * sum);
}

static int playCycle (jack_nframes_t numFrames, void* unused)
{
    (void) unused;
    const long now = (long) jack_last_frame_time (player);

    /* Latches the start once, in the first cycle that sees the flag, so that cycle's first frame
       becomes tone sample 0. */
    if (atomic_load (&playing) && atomic_load (&startFrame) < 0)
        atomic_store (&startFrame, now);

    const long start = atomic_load (&startFrame);

    for (int c = 0; c < numChannels; ++c)
    {
        float* out = (float*) jack_port_get_buffer (playPorts[c], numFrames);

        for (jack_nframes_t i = 0; i < numFrames; ++i)
        {
            const long index = now + (long) i - start;
            /* Silence is written before and after the tone instead of skipping the buffer, because
               its contents on entry can't be relied on. */
            out[i] = start >= 0 && index >= 0 && index < totalFrames ? toneSample (index) : 0.0f;
        }
    }

    return 0;
}

static int recordCycle (jack_nframes_t numFrames, void* unused)
{
    (void) unused;
    const long start = atomic_load (&startFrame);

    if (start < 0)
        return 0;

    /* Both clients get the same frame time within one cycle, so an index here names the same tone
       sample as in playCycle. */
    const long now = (long) jack_last_frame_time (recorder);
    /* For 10 seconds at 48 kHz this is 480000 - 48000 = 432000, so tone sample 432000 goes into
       slot 0 of the buffers. */
    const long first = totalFrames - measuredFrames;
    long measured = atomic_load (&framesMeasured);

    for (int c = 0; c < numChannels; ++c)
    {
        const float* tone = (const float*) jack_port_get_buffer (toneCopies[c], numFrames);
        const float* output = (const float*) jack_port_get_buffer (results[c], numFrames);

        for (jack_nframes_t i = 0; i < numFrames; ++i)
        {
            const long index = now + (long) i - start;

            if (index >= first && index < totalFrames)
            {
                recordedTone[c][index - first] = tone[i];
                recordedOutput[c][index - first] = output[i];

                if (c == 0)
                    ++measured;
            }
        }
    }

    /* Stored after the samples, so a full count means the buffers are filled. A cycle lost in the
       last second leaves the count short, and main then gives up at its deadline. */
    atomic_store (&framesMeasured, measured);
    return 0;
}

static double secondsNow (void)
{
    struct timespec t;
    /* The monotonic clock keeps the deadlines right when the system time is changed. */
    clock_gettime (CLOCK_MONOTONIC, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

static void pause10ms (void)
{
    const struct timespec t = { 0, 10 * 1000 * 1000 };
    nanosleep (&t, NULL);
}

static jack_client_t* openClient (const char* name)
{
    jack_status_t status;
    /* With this option the call fails when no JACK server is running, instead of starting one. */
    jack_client_t* client = jack_client_open (name, JackNoStartServer, &status);

    if (client == NULL)
        fprintf (stderr, "jack_level_probe: cannot open JACK client %s (status 0x%x)\n", name, (unsigned) status);

    return client;
}

static jack_port_t* registerPort (jack_client_t* client, const char* name, unsigned long flags)
{
    jack_port_t* port = jack_port_register (client, name, JACK_DEFAULT_AUDIO_TYPE, flags, 0);

    if (port == NULL)
    {
        fprintf (stderr, "jack_level_probe: cannot register port %s\n", name);
        exit (2);
    }

    return port;
}

static void connectPorts (const char* source, const char* destination)
{
    if (jack_connect (player, source, destination) != 0)
    {
        fprintf (stderr, "jack_level_probe: cannot connect %s to %s\n", source, destination);
        exit (2);
    }
}

/* The count must be above zero; main passes one second's worth of frames. */
static double rms (const float* samples, long count)
{
    double sum = 0.0;

    for (long i = 0; i < count; ++i)
        sum += (double) samples[i] * samples[i];

    return sqrt (sum / (double) count);
}

/* Returns 0 when both channels pass, 1 when a level or gain is off, and 2 when the measurement
   could not be made. */
int main (int argc, char** argv)
{
    if (argc != 6)
    {
        fprintf (stderr, "usage: jack_level_probe CLIENT SECONDS LEVEL_DB EXPECTED_GAIN_DB TOLERANCE_DB\n");
        return 2;
    }

    const char* target = argv[1];
    const double seconds = atof (argv[2]);
    const double levelDb = atof (argv[3]);
    const double expectedGainDb = atof (argv[4]);
    const double toleranceDb = atof (argv[5]);

    player = openClient ("vavprobe_play");
    recorder = openClient ("vavprobe_record");

    if (player == NULL || recorder == NULL)
        return 2;

    sampleRate = (double) jack_get_sample_rate (player);
    totalFrames = (long) (seconds * sampleRate);
    measuredFrames = (long) sampleRate;

    /* A shorter tone would make the first measured index negative, and silence from before the
       tone would enter the RMS. */
    if (totalFrames < measuredFrames)
    {
        fprintf (stderr, "jack_level_probe: play at least one second\n");
        return 2;
    }

    /* A sine of amplitude 1/k has a mean square of 0.5 / k², and those of different harmonics add
       up. Here the sum is about 0.732, an RMS of 0.855, so a level of -20 dB gives an amplitude of
       0.1 / 0.855, about 0.117. */
    double sumOfSquares = 0.0;

    for (int k = 1; k <= numHarmonics; ++k)
        sumOfSquares += 0.5 / ((double) k * k);

    amplitude = pow (10.0, levelDb / 20.0) / sqrt (sumOfSquares);

    for (int c = 0; c < numChannels; ++c)
    {
        char name[32];
        snprintf (name, sizeof (name), "play_%d", c + 1);
        playPorts[c] = registerPort (player, name, JackPortIsOutput);
        snprintf (name, sizeof (name), "tone_%d", c + 1);
        toneCopies[c] = registerPort (recorder, name, JackPortIsInput);
        snprintf (name, sizeof (name), "result_%d", c + 1);
        results[c] = registerPort (recorder, name, JackPortIsInput);

        recordedTone[c] = calloc ((size_t) measuredFrames, sizeof (float));
        recordedOutput[c] = calloc ((size_t) measuredFrames, sizeof (float));
    }

    /* JACK accepts a process callback only while the client is inactive, and the buffers and
       levels it uses have to be ready by then too. */
    jack_set_process_callback (player, playCycle, NULL);
    jack_set_process_callback (recorder, recordCycle, NULL);

    if (jack_activate (player) != 0 || jack_activate (recorder) != 0)
    {
        fprintf (stderr, "jack_level_probe: cannot activate the clients\n");
        return 2;
    }

    /* Connections come after activation because JACK refuses to connect the ports of an inactive
       client. */
    for (int c = 0; c < numChannels; ++c)
    {
        char in[256], out[256];
        snprintf (in, sizeof (in), "%s:in_%d", target, c + 1);
        snprintf (out, sizeof (out), "%s:out_%d", target, c + 1);

        const double deadline = secondsNow() + 10.0;

        /* The client under test may still be starting up, so its ports get up to 10 seconds per
           channel to appear. */
        while (jack_port_by_name (player, in) == NULL || jack_port_by_name (player, out) == NULL)
        {
            if (secondsNow() > deadline)
            {
                fprintf (stderr, "jack_level_probe: no ports %s and %s\n", in, out);
                return 2;
            }

            pause10ms();
        }

        connectPorts (jack_port_name (playPorts[c]), in);
        /* The recorder takes its own copy of the tone, so input and output are captured in the
           same callback and share one index. */
        connectPorts (jack_port_name (playPorts[c]), jack_port_name (toneCopies[c]));
        connectPorts (out, jack_port_name (results[c]));
    }

    /* Starting only now keeps the tone's first samples from being played into unconnected ports. */
    atomic_store (&playing, 1);

    const double deadline = secondsNow() + seconds + 10.0;

    while (atomic_load (&framesMeasured) < measuredFrames)
    {
        if (secondsNow() > deadline)
        {
            fprintf (stderr, "jack_level_probe: recorded %ld of %ld frames in time\n", atomic_load (&framesMeasured), measuredFrames);
            return 2;
        }

        pause10ms();
    }

    /* Stops the callbacks before the buffers are read below. */
    jack_deactivate (recorder);
    jack_deactivate (player);

    int status = 0;

    for (int c = 0; c < numChannels; ++c)
    {
        /* The tiny offset keeps the logarithm finite: pure silence reads as -600 dB. */
        const double inDb = 20.0 * log10 (rms (recordedTone[c], measuredFrames) + 1e-30);
        const double outDb = 20.0 * log10 (rms (recordedOutput[c], measuredFrames) + 1e-30);
        const double gainDb = outDb - inDb;
        /* The tone must also arrive at the requested level, within 0.01 dB, or a correct gain
           would have been measured on the wrong input. */
        const int inputRight = fabs (inDb - levelDb) < 0.01;
        const int gainRight = fabs (gainDb - expectedGainDb) <= toleranceDb;

        printf ("channel %d: input %.3f dB RMS, output %.3f dB RMS, gain %+.3f dB (expected %+.2f +- %.2f)%s\n",
                c + 1,
                inDb,
                outDb,
                gainDb,
                expectedGainDb,
                toleranceDb,
                inputRight && gainRight ? "" : "  <- wrong");

        if (! inputRight || ! gainRight)
            status = 1;
    }

    jack_client_close (recorder);
    jack_client_close (player);
    return status;
}
