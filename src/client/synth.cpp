/*
 * Turns a sound's name into samples worked out by arithmetic, with no recordings, and can write
 * samples out as a WAV file. A request goes to the gun table, the effect table or a function that
 * composes the piece, and a name none of them has gets a short chime derived from the name itself.
 * Each of these lays tones and noise bursts onto a tape by adding them up, and the tape is then
 * scaled to a chosen peak, so a voice's amplitude matters only relative to the others on its tape.
 * The city ambience goes on from there to blend its own loop seam. Times are in seconds and
 * pitches in Hz or MIDI numbers until they are multiplied by the sample rate. The lookup tables
 * are constant, so rendering one sound leaves nothing behind that changes the next.
 */
#include "client/synth.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <variant>
#include <vector>

namespace sortie::client {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

enum class Wave { sine, triangle, square, saw };

// Takes the phase in whole cycles, not radians, and keeps only its fraction, so a caller can let
// it grow without end. Results lie within -1 to 1. Sine and square start at 0, but the triangle
// starts at its top (p = 0 gives 4 * 0.5 - 1 = 1) and the saw at -1, so those two rely on the
// caller's attack ramp to begin without a click.
double wave_at(Wave wave, double phase) {
    const double p = phase - std::floor(phase);
    switch (wave) {
        case Wave::sine:
            return std::sin(kTwoPi * p);
        case Wave::triangle:
            return 4.0 * std::abs(p - 0.5) - 1.0;
        case Wave::square:
            // Rounded, so it buzzes without the harsh edge of a true square.
            return std::tanh(4.0 * std::sin(kTwoPi * p));
        case Wave::saw:
            return 2.0 * p - 1.0;
    }
    // Reached only by a value that is none of the enumerators.
    return 0.0;
}

/// A note's frequency from its MIDI number (69 is A4, 440 Hz).
double note(int midi) {
    // Twelve semitones double the frequency: 81 gives 880 Hz and 57 gives 220 Hz.
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

/// A buffer sounds are drawn into. A looping tape wraps what runs past its end round to its
/// start, so a loop's last notes ring on into its first beat without a seam.
class Tape {
  public:
    // At least one sample is kept however short the time, so the modulo in add() has a size to
    // divide by.
    Tape(int rate, double seconds, bool loops)
        : rate_(rate),
          loops_(loops),
          samples_(static_cast<std::size_t>(std::max(1.0, seconds * rate)), 0.0f) {}

    [[nodiscard]] int rate() const { return rate_; }
    [[nodiscard]] double seconds() const { return static_cast<double>(samples_.size()) / rate_; }

    // Mixes by summing, so voices may overlap freely and the sum may pass 1 until finish() scales
    // it. On a looping tape of 48000 samples, index 48010 lands on sample 10; on a one-shot tape
    // it is dropped, which lets a voice be longer than its tape.
    void add(std::size_t index, double value) {
        if (loops_) {
            samples_[index % samples_.size()] += static_cast<float>(value);
        } else if (index < samples_.size()) {
            samples_[index] += static_cast<float>(value);
        }
    }

    /// Scales the whole tape so its loudest sample reaches `peak`.
    Sound finish(float peak) {
        float loudest = 0.0f;
        for (float sample : samples_) {
            loudest = std::max(loudest, std::abs(sample));
        }
        // A silent tape has no peak to scale from, and dividing by it would fill the samples with
        // NaN, so it is left as it is.
        if (loudest > 0.0f) {
            const float gain = peak / loudest;
            for (float& sample : samples_) {
                sample *= gain;
            }
        }
        // The samples are moved out, not copied, which leaves the tape spent: this must be the
        // last call on it.
        return {std::move(samples_), loops_};
    }

  private:
    int rate_;
    bool loops_;
    Samples samples_;
};

/// A pitched voice: a sweep from `from` to `to` Hz (exponential), a linear attack, an
/// exponential decay of time constant `decay`, and a short fade at its end.
struct Tone {
    // Attack, decay and length are in seconds. The frequencies must be above 0, because the sweep
    // is worked out from their ratio, and so must decay and length, which are divided by.
    Wave wave = Wave::sine;
    double from = 440.0;
    double to = 440.0;
    double amp = 0.5;
    double attack = 0.002;
    // The time in which the level falls to about 37 % (1/e), not the time to silence; the voice
    // ends at `length` whatever level is left.
    double decay = 0.2;
    double length = 0.3;
    /// Depth (in semitones) and rate of a slow wobble of the pitch.
    double vibrato = 0.0;
    double vibrato_rate = 5.0;
};

// Adds one tone to the tape sample by sample: pitch from the sweep and the wobble, level from
// attack, decay and end fade multiplied together. A start below 0 counts as 0. What runs past the
// tape's end is left to Tape::add to wrap or drop.
void play(Tape& tape, double start, const Tone& tone) {
    const int rate = tape.rate();
    const auto first = static_cast<std::size_t>(std::max(0.0, start) * rate);
    const auto count = static_cast<std::size_t>(tone.length * rate);
    // The end fade lasts 10 ms, or a quarter of the voice when that is shorter: a 0.02 s tone
    // fades over its last 0.005 s. Without it a tone cut off mid-swing would click.
    const double fade = std::min(0.01, tone.length / 4.0);
    // Sweep and decay are exponentials, stepped by one factor a sample rather than worked out
    // afresh: the loops are long.
    const double sweep_step = std::pow(tone.to / tone.from, 1.0 / (tone.length * rate));
    // Multiplied in once a sample, this brings the level to 1/e after `decay` seconds. The sweep's
    // factor works likewise: from 240 to 80 Hz it passes about 139 Hz halfway, the geometric
    // middle and not 160.
    const double decay_step = std::exp(-1.0 / (tone.decay * rate));
    double sweep = tone.from;
    double decay = 1.0;
    double phase = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        // The depth in semitones becomes a frequency ratio: a vibrato of 0.4 swings the pitch by
        // about 2.3 % either way.
        const double wobble =
            tone.vibrato > 0.0
                ? std::pow(2.0, tone.vibrato * std::sin(kTwoPi * tone.vibrato_rate * t) / 12.0)
                : 1.0;
        // The phase is summed up from the momentary frequency rather than computed as frequency
        // times time, which would make the wave jump whenever the pitch changes.
        phase += sweep * wobble / rate;
        // The decay runs from the first sample, during the attack too, so a slow attack never
        // quite reaches full level: 0.35 s of attack against a decay of 3 s peaks near 0.89. The
        // lower bound on the attack keeps 0 from being divided by.
        double envelope = std::min(1.0, t / std::max(tone.attack, 1e-4)) * decay;
        // Stays at 1 until the last `fade` seconds, then falls in a straight line towards 0. `t`
        // stays below the length, so the factor does not turn negative.
        envelope *= std::min(1.0, (tone.length - t) / fade);
        tape.add(first + i, tone.amp * envelope * wave_at(tone.wave, phase));
        sweep *= sweep_step;
        decay *= decay_step;
    }
}

/// A burst of noise through a low-pass whose corner slides from `bright` to `dull` Hz, and
/// optionally a high-pass at `floor` Hz.
struct Hiss {
    // Times are in seconds, as for a tone. `bright` and `dull` must be above 0, since the corner
    // slides by their ratio; `dull` may equal or exceed `bright`, which just holds or raises the
    // corner.
    double amp = 0.5;
    double attack = 0.0005;
    double decay = 0.05;
    double length = 0.3;
    double bright = 6000.0;
    double dull = 800.0;
    // 0 leaves the high-pass out altogether.
    double floor = 0.0;
    // The same seed gives the same noise on each render. Voices that sound together want different
    // seeds, or their noise is one signal added to itself.
    std::uint32_t seed = 1;
};

// Adds one noise burst: white noise, then the sliding low-pass, then the optional high-pass, then
// the same envelope shape a tone has. The filters carry their memory from sample to sample, so the
// samples must be made in order.
void play(Tape& tape, double start, const Hiss& hiss) {
    const int rate = tape.rate();
    const auto first = static_cast<std::size_t>(std::max(0.0, start) * rate);
    const auto count = static_cast<std::size_t>(hiss.length * rate);
    // The generator below would stay at zero for good if it started there, so the seed is
    // scrambled and offset first: seed 0 starts from 12345. It also sets neighbouring seeds far
    // apart.
    std::uint32_t state = hiss.seed * 2654435761U + 12345U;
    double low = 0.0;
    double high_in = 0.0;
    double high_out = 0.0;
    const double fade = std::min(0.01, hiss.length / 4.0);
    const double high_pass = std::exp(-kTwoPi * hiss.floor / rate);
    const double corner_step = std::pow(hiss.dull / hiss.bright, 1.0 / (hiss.length * rate));
    const double decay_step = std::exp(-1.0 / (hiss.decay * rate));
    double corner = hiss.bright;
    double decay = 1.0;
    double k = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        // A xorshift step: three shifts of a 32-bit state, which must stay unsigned and exactly 32
        // bits wide to keep its sequence.
        state ^= state << 13U;
        state ^= state >> 17U;
        state ^= state << 5U;
        // Maps the 32-bit state onto -1 to 1 by dividing by 2^31 and taking 1 off.
        const double white = static_cast<double>(state) / 2147483648.0 - 1.0;
        const double t = static_cast<double>(i) / rate;
        // The filter's corner moves slowly: worked out anew every 16 samples.
        if (i % 16 == 0) {
            // The share of the new input let through per sample: at a 48000 Hz rate a corner of
            // 6000 Hz gives about 0.54, a lower corner less and so a duller sound. The first pass
            // always comes here, so the starting 0, which would mute the burst, is not used.
            k = 1.0 - std::exp(-kTwoPi * corner / rate);
        }
        low += k * (white - low);
        double out = low;
        if (hiss.floor > 0.0) {
            // Passes on changes of the input and lets a steady level die away. `high_in` must be
            // updated after this line, as it stands for the previous input.
            high_out = high_pass * (high_out + low - high_in);
            high_in = low;
            out = high_out;
        }
        double envelope = std::min(1.0, t / std::max(hiss.attack, 1e-5)) * decay;
        envelope *= std::min(1.0, (hiss.length - t) / fade);
        tape.add(first + i, hiss.amp * envelope * out);
        // Stepped each sample although the filter reads it only every 16th, so the slide takes the
        // whole length of the burst.
        corner *= corner_step;
        decay *= decay_step;
    }
}

// What tells one gun's shot from another: the decay and brightness of its noise, the starting
// pitch in Hz and decay of its thump, and the length of its tape in seconds.
struct Gun {
    std::string_view name;
    double crack_decay;
    double bright;
    double thump;
    double thump_decay;
    double length;
};

// Names are matched with the "shot_" already taken off. Lengths must stay above 0.09 s, because
// gun_shot() starts a second burst there and gives it what remains; the shortest here, 0.17,
// leaves it 0.08.
constexpr std::array kGuns{
    Gun{"sidearm", 0.018, 3800, 190, 0.03, 0.2},     Gun{"pistol", 0.025, 4800, 160, 0.04, 0.26},
    Gun{"carbine", 0.035, 5600, 130, 0.05, 0.32},    Gun{"shotgun", 0.085, 2600, 90, 0.09, 0.6},
    Gun{"rifle", 0.045, 6500, 105, 0.06, 0.5},       Gun{"marksman", 0.02, 9000, 85, 0.07, 0.9},
    Gun{"machine_gun", 0.03, 4200, 115, 0.04, 0.17},
};

// Builds a shot from three voices shaped by the gun's row: a bright noise, a thump falling to 35 %
// of its pitch (190 to 66.5 Hz for the sidearm), and a duller, slower noise 0.09 s later. The two
// noises have different seeds, so the later one is not a plain copy.
Sound gun_shot(const Gun& gun, int rate) {
    Tape tape(rate, gun.length, false);
    play(tape, 0.0,
         Hiss{.amp = 0.9,
              .decay = gun.crack_decay,
              .length = gun.length,
              .bright = gun.bright,
              .dull = 500.0,
              .seed = 7});
    // The report's body: a short low thump under the crack.
    play(tape, 0.0,
         Tone{.from = gun.thump,
              .to = gun.thump * 0.35,
              .amp = 0.8,
              .decay = gun.thump_decay,
              .length = gun.length});
    // A softer reflection off the buildings for the long guns.
    play(tape, 0.09,
         Hiss{.amp = 0.25,
              .decay = gun.crack_decay * 2.5,
              .length = gun.length - 0.09,
              .bright = gun.bright * 0.4,
              .dull = 300.0,
              .seed = 9});
    if (gun.name == "shotgun") {
        // The pump working the next shell in.
        play(tape, 0.36,
             Hiss{.amp = 0.35,
                  .decay = 0.012,
                  .length = 0.05,
                  .bright = 7000,
                  .dull = 3000,
                  .floor = 1200,
                  .seed = 21});
        // The second half of the movement, a little louder and on another seed so it does not
        // repeat the first exactly. It ends at 0.51 s, inside the shotgun's 0.6 s.
        play(tape, 0.46,
             Hiss{.amp = 0.4,
                  .decay = 0.012,
                  .length = 0.05,
                  .bright = 7000,
                  .dull = 3000,
                  .floor = 1200,
                  .seed = 22});
    }
    return tape.finish(0.9f);
}

/// One voice of an effect: a tone or a burst of noise, and when it starts.
struct Voice {
    // Seconds from the start of the tape.
    double start;
    std::variant<Tone, Hiss> sound;
};

/// An effect that is its voices played in order onto a tape, brought to a peak.
struct Effect {
    std::string_view name;
    // Length of the tape, not of its voices: a one-shot cuts what is longer, a loop wraps it
    // round. For a loop this is also the time after which it repeats.
    double seconds;
    float peak;
    bool loops;
    std::vector<Voice> voices;
};

Sound render(const Effect& effect, int rate) {
    Tape tape(rate, effect.seconds, effect.loops);
    for (const Voice& voice : effect.voices) {
        // The type held in the voice picks the matching play(), so another kind of voice would
        // need a play() overload of its own to compile.
        std::visit([&](const auto& sound) { play(tape, voice.start, sound); }, voice.sound);
    }
    return tape.finish(effect.peak);
}

/// A steady square note, the chip-like voice of the pickups.
Tone square_note(int midi, double decay, double length) {
    // Equal ends make the sweep's factor 1, which holds the pitch.
    return {.wave = Wave::square,
            .from = note(midi),
            .to = note(midi),
            .amp = 0.3,
            .decay = decay,
            .length = length};
}

const std::vector<Effect>& effects() {
    // Built on the first call and kept for the rest of the run, so the pointers effect_of() hands
    // out stay valid. It is not constexpr like the gun table, because its voice lists are vectors
    // and some pitches come from note().
    static const std::vector<Effect> table{
        {"grenade_launcher",
         0.45,
         0.9f,
         false,
         {{0.0, Tone{.from = 240, .to = 80, .amp = 0.9, .decay = 0.08, .length = 0.4}},
          {0.0, Hiss{.amp = 0.35, .decay = 0.03, .length = 0.2, .bright = 1400, .dull = 300}},
          {0.0, Tone{.wave = Wave::triangle,
                     .from = 600,
                     .to = 300,
                     .amp = 0.15,
                     .decay = 0.03,
                     .length = 0.1}}}},
        {"rail_gun",
         0.7,
         0.85f,
         false,
         {{0.0, Tone{.wave = Wave::saw,
                     .from = 2200,
                     .to = 260,
                     .amp = 0.35,
                     .decay = 0.18,
                     .length = 0.6}},
          {0.0, Tone{.from = 3100,
                     .to = 2900,
                     .amp = 0.18,
                     .decay = 0.25,
                     .length = 0.7,
                     .vibrato = 0.4,
                     .vibrato_rate = 30}},
          {0.0, Tone{.from = 110, .to = 50, .amp = 0.7, .decay = 0.1, .length = 0.4}},
          {0.0, Hiss{.amp = 0.3, .decay = 0.02, .length = 0.1, .bright = 9000, .dull = 4000}}}},
        {"hit",
         0.16,
         0.7f,
         false,
         {{0.0, Tone{.from = 170, .to = 70, .amp = 0.8, .decay = 0.05, .length = 0.16}},
          {0.0, Hiss{.amp = 0.5,
                     .decay = 0.012,
                     .length = 0.08,
                     .bright = 2000,
                     .dull = 600,
                     .seed = 3}}}},
        // The hit's thump under a ringing helmet: three partials of a struck plate.
        {"headshot",
         0.45,
         0.8f,
         false,
         {{0.0, Tone{.from = 170, .to = 70, .amp = 0.6, .decay = 0.05, .length = 0.16}},
          {0.01, Tone{.from = 1320, .to = 1320, .amp = 0.4, .decay = 0.12, .length = 0.44}},
          {0.01, Tone{.from = 1985, .to = 1985, .amp = 0.25, .decay = 0.12, .length = 0.44}},
          {0.01, Tone{.from = 2650, .to = 2650, .amp = 0.15, .decay = 0.12, .length = 0.44}}}},
        {"kill",
         0.5,
         0.75f,
         false,
         {{0.0, Tone{.from = 120, .to = 40, .amp = 0.8, .decay = 0.12, .length = 0.45}},
          {0.03, Tone{.wave = Wave::square,
                      .from = 440,
                      .to = 210,
                      .amp = 0.16,
                      .decay = 0.15,
                      .length = 0.4}},
          {0.0,
           Hiss{
               .amp = 0.3, .decay = 0.04, .length = 0.2, .bright = 1500, .dull = 300, .seed = 5}}}},
        {"pain",
         0.26,
         0.7f,
         false,
         {{0.0, Tone{.wave = Wave::saw,
                     .from = 190,
                     .to = 120,
                     .amp = 0.4,
                     .attack = 0.01,
                     .decay = 0.1,
                     .length = 0.25,
                     .vibrato = 0.5,
                     .vibrato_rate = 22}},
          {0.0, Tone{.from = 95, .to = 60, .amp = 0.6, .decay = 0.07, .length = 0.2}}}},
        // A rising arpeggio whose last note rings on.
        {"pickup",
         0.45,
         0.6f,
         false,
         {{0.0, square_note(84, 0.05, 0.2)},
          {0.06, square_note(88, 0.05, 0.2)},
          {0.06 * 2, square_note(91, 0.05, 0.2)},
          {0.06 * 3, square_note(96, 0.15, 0.2)}}},
        {"coin",
         0.45,
         0.55f,
         false,
         {{0.0, square_note(83, 0.2, 0.07)}, {0.07, square_note(88, 0.16, 0.38)}}},
        // Two low heartbeats.
        {"low_health",
         0.6,
         0.75f,
         false,
         {{0.0, Tone{.from = 70, .to = 45, .amp = 0.9, .decay = 0.07, .length = 0.18}},
          {0.2, Tone{.from = 65, .to = 42, .amp = 0.7, .decay = 0.07, .length = 0.18}}}},
        {"click",
         0.06,
         0.5f,
         false,
         {{0.0, Tone{.from = 1800, .to = 1200, .amp = 0.5, .decay = 0.01, .length = 0.05}},
          {0.0, Hiss{.amp = 0.4,
                     .decay = 0.003,
                     .length = 0.02,
                     .bright = 8000,
                     .dull = 4000,
                     .seed = 11}}}},
        {"typing",
         0.04,
         0.35f,
         false,
         {{0.0, Tone{.wave = Wave::triangle,
                     .from = 2600,
                     .to = 2000,
                     .amp = 0.3,
                     .decay = 0.006,
                     .length = 0.03}},
          {0.0, Hiss{.amp = 0.5,
                     .decay = 0.004,
                     .length = 0.02,
                     .bright = 7000,
                     .dull = 3000,
                     .floor = 800,
                     .seed = 13}}}},
        // One beep a second, as a loop.
        {"countdown",
         1.0,
         0.4f,
         true,
         {{0.0, Tone{.wave = Wave::square,
                     .from = 880,
                     .to = 880,
                     .amp = 0.3,
                     .decay = 0.06,
                     .length = 0.09}}}},
    };
    return table;
}

const Effect* effect_of(std::string_view name) {
    // The first match wins, so a second entry of the same name would never be heard.
    for (const Effect& effect : effects()) {
        if (effect.name == name) {
            return &effect;
        }
    }
    return nullptr;
}

/// A short phrase of soft bell notes: (start, MIDI note) pairs.
Sound bells(std::initializer_list<std::pair<double, int>> notes, double seconds, int rate) {
    Tape tape(rate, seconds, false);
    for (const auto& [start, midi] : notes) {
        const double f = note(midi);
        // Each note rings until the tape ends, so its start must lie before `seconds`.
        play(tape, start,
             Tone{.from = f, .to = f, .amp = 0.35, .decay = 0.35, .length = seconds - start});
        // A quieter overtone a shade above the octave: for note 72 it lies at about 1051.7 Hz,
        // where the true octave is 1046.5. The slight mistuning gives the shimmer of metal, and it
        // dies away sooner than the note itself.
        play(tape, start,
             Tone{.from = f * 2.01,
                  .to = f * 2.01,
                  .amp = 0.1,
                  .decay = 0.15,
                  .length = seconds - start});
    }
    return tape.finish(0.6f);
}

Sound win(int rate) {
    Tape tape(rate, 1.7, false);
    const std::array<std::pair<double, int>, 3> run{{{0.0, 72}, {0.14, 76}, {0.28, 79}}};
    for (const auto& [start, midi] : run) {
        // Each note is a triangle with a faint square over it for edge.
        for (const Wave wave : {Wave::triangle, Wave::square}) {
            play(tape, start,
                 Tone{.wave = wave,
                      .from = note(midi),
                      .to = note(midi),
                      .amp = wave == Wave::square ? 0.08 : 0.3,
                      .decay = 0.2,
                      .length = 0.16});
        }
    }
    for (const int midi : {72, 76, 79, 84}) {
        play(tape, 0.42,
             Tone{.wave = Wave::triangle,
                  .from = note(midi),
                  .to = note(midi),
                  .amp = 0.22,
                  .attack = 0.01,
                  .decay = 0.6,
                  .length = 1.25,
                  .vibrato = 0.08,
                  .vibrato_rate = 6});
    }
    play(tape, 0.42,
         Hiss{.amp = 0.15,
              .decay = 0.3,
              .length = 0.8,
              .bright = 9000,
              .dull = 5000,
              .floor = 3000,
              .seed = 17});
    return tape.finish(0.7f);
}

// Three falling notes, each doubled by a sine an octave below. The last one is held, wavers and
// sinks by 3 %, about half a semitone (261.6 to 253.8 Hz), and ends at 1.76 s of the 1.8.
Sound loss(int rate) {
    Tape tape(rate, 1.8, false);
    const std::array<std::pair<double, int>, 3> fall{{{0.0, 67}, {0.28, 63}, {0.56, 60}}};
    for (std::size_t i = 0; i < fall.size(); ++i) {
        const auto [start, midi] = fall[i];
        const bool last = i + 1 == fall.size();
        play(tape, start,
             Tone{.wave = Wave::triangle,
                  .from = note(midi),
                  .to = note(midi) * (last ? 0.97 : 1.0),
                  .amp = 0.35,
                  .attack = 0.01,
                  .decay = last ? 0.6 : 0.25,
                  .length = last ? 1.2 : 0.3,
                  .vibrato = last ? 0.15 : 0.0});
        play(tape, start,
             Tone{.from = note(midi - 12),
                  .to = note(midi - 12),
                  .amp = 0.25,
                  .attack = 0.01,
                  .decay = 0.4,
                  .length = last ? 1.2 : 0.3});
    }
    return tape.finish(0.65f);
}

/// Chords by their MIDI notes, one per bar.
using Chord = std::array<int, 3>;

Sound menu_theme(int rate) {
    // A calm minor walk for the menus: pad, bass and a plucked arpeggio, 96 beats a minute.
    constexpr double kBeat = 60.0 / 96.0;
    const std::array<Chord, 8> bars{{{57, 60, 64},
                                     {53, 57, 60},
                                     {48, 52, 55},
                                     {55, 59, 62},
                                     {57, 60, 64},
                                     {53, 57, 60},
                                     {50, 53, 57},
                                     {52, 56, 59}}};
    // Exactly eight bars of 2.5 s, 20 s in all. The length must remain a whole number of bars, or
    // the beat would stumble where the loop comes round.
    Tape tape(rate, kBeat * 4 * bars.size(), true);
    for (std::size_t bar = 0; bar < bars.size(); ++bar) {
        const double start = kBeat * 4 * static_cast<double>(bar);
        const Chord& chord = bars[bar];
        for (const int midi : chord) {
            // Two copies 0.3 % below and above the note drift against each other: at 220 Hz they
            // beat about 1.3 times a second, which makes the pad swell. Each lasts 4.4 beats, so
            // it overlaps the next bar, and the last bar's pad wraps into the first.
            for (const double detune : {0.997, 1.003}) {
                const double f = note(midi) * detune;
                play(tape, start,
                     Tone{.wave = Wave::triangle,
                          .from = f,
                          .to = f,
                          .amp = 0.05,
                          .attack = 0.35,
                          .decay = 3.0,
                          .length = kBeat * 4.4});
            }
        }
        for (const int beat : {0, 2}) {
            const double f = note(chord[0] - 12);
            play(tape, start + beat * kBeat,
                 Tone{.from = f,
                      .to = f,
                      .amp = 0.22,
                      .attack = 0.01,
                      .decay = 0.5,
                      .length = kBeat * 1.8});
        }
        for (int step = 0; step < 8; ++step) {
            // Runs up the chord over and over, an octave above it, and the last two steps go one
            // octave higher still: the chord 57, 60, 64 gives 69, 72, 76, 69, 72, 76, 81, 84.
            const int midi = chord[static_cast<std::size_t>(step % 3)] + 12 + (step >= 6 ? 12 : 0);
            const double f = note(midi);
            // Two steps to the beat, slightly louder in the second half of the loop.
            play(tape, start + step * kBeat / 2,
                 Tone{.from = f,
                      .to = f,
                      .amp = bar >= 4 ? 0.09 : 0.07,
                      .attack = 0.003,
                      .decay = 0.22,
                      .length = kBeat * 0.9});
        }
        // A faint tick between beats, here and again two beats later. Seeding by the bar gives
        // each tick its own noise.
        play(tape, start + kBeat * 1.5,
             Hiss{.amp = 0.05,
                  .decay = 0.03,
                  .length = 0.08,
                  .bright = 9000,
                  .dull = 7000,
                  .floor = 4000,
                  .seed = static_cast<std::uint32_t>(bar + 40)});
        play(tape, start + kBeat * 3.5,
             Hiss{.amp = 0.05,
                  .decay = 0.03,
                  .length = 0.08,
                  .bright = 9000,
                  .dull = 7000,
                  .floor = 4000,
                  .seed = static_cast<std::uint32_t>(bar + 60)});
    }
    return tape.finish(0.5f);
}

Sound battle_theme(int rate) {
    // A driving loop for the fight: drums, a pulsing bass and power-chord stabs, 132 a minute.
    constexpr double kBeat = 60.0 / 132.0;
    const std::array<int, 8> roots{40, 36, 38, 40, 40, 36, 38, 35};
    // Eight bars of four beats, about 14.5 s; as in the menu theme, the loop is in time only
    // because it is a whole number of bars.
    Tape tape(rate, kBeat * 4 * roots.size(), true);
    const std::array<int, 8> riff{76, 74, 71, 74, 76, 79, 78, 74};
    for (std::size_t bar = 0; bar < roots.size(); ++bar) {
        const double start = kBeat * 4 * static_cast<double>(bar);
        const int root = roots[bar];
        for (int beat = 0; beat < 4; ++beat) {
            const double at = start + beat * kBeat;
            // Beats 0 and 2 get a low tone dropping from 150 to 42 Hz, beats 1 and 3 a noise burst
            // with a short tone under it.
            if (beat % 2 == 0) {
                play(tape, at,
                     Tone{.from = 150, .to = 42, .amp = 0.6, .decay = 0.12, .length = 0.3});
            } else {
                play(tape, at,
                     Hiss{.amp = 0.35,
                          .decay = 0.07,
                          .length = 0.2,
                          .bright = 5000,
                          .dull = 2000,
                          .floor = 400,
                          .seed = static_cast<std::uint32_t>(bar * 4 + beat)});
                play(tape, at,
                     Tone{.from = 210, .to = 160, .amp = 0.2, .decay = 0.05, .length = 0.12});
            }
        }
        for (int step = 0; step < 8; ++step) {
            const double at = start + step * kBeat / 2;
            play(tape, at,
                 Hiss{.amp = 0.05,
                      .decay = 0.015,
                      .length = 0.05,
                      .bright = 10000,
                      .dull = 8000,
                      .floor = 6000,
                      .seed = static_cast<std::uint32_t>(100 + bar * 8 + step)});
            // The bass repeats the bar's root twice a beat and jumps up an octave on the last
            // step, which leads into the next bar. A saw gives it bite and the sine below gives it
            // weight.
            const double f = note(root + (step == 7 ? 12 : 0));
            play(tape, at,
                 Tone{.wave = Wave::saw,
                      .from = f,
                      .to = f,
                      .amp = 0.14,
                      .attack = 0.004,
                      .decay = 0.12,
                      .length = kBeat * 0.45});
            play(tape, at,
                 Tone{.from = f,
                      .to = f,
                      .amp = 0.12,
                      .attack = 0.004,
                      .decay = 0.15,
                      .length = kBeat * 0.45});
        }
        // An octave, an octave and a fifth, and two octaves above the root. With no third in it
        // the chord is neither major nor minor, so one shape fits all the roots.
        for (const int interval : {12, 19, 24}) {
            const double f = note(root + interval);
            play(tape, start,
                 Tone{.wave = Wave::square,
                      .from = f,
                      .to = f,
                      .amp = 0.05,
                      .attack = 0.004,
                      .decay = 0.3,
                      .length = kBeat * 1.5});
        }
        // The melody joins only in the second half, two notes a bar: bar 4 plays riff places 0 and
        // 1, bar 7 places 6 and 7. The riff therefore needs two notes for each bar from the fifth
        // on, and more bars would read past its end.
        if (bar >= 4) {
            for (int step = 0; step < 2; ++step) {
                const int midi = riff[(bar - 4) * 2 + static_cast<std::size_t>(step)];
                const double f = note(midi - 12);
                play(tape, start + step * kBeat * 2,
                     Tone{.wave = Wave::triangle,
                          .from = f,
                          .to = f,
                          .amp = 0.12,
                          .attack = 0.02,
                          .decay = 0.8,
                          .length = kBeat * 1.9,
                          .vibrato = 0.1,
                          .vibrato_rate = 5.5});
            }
        }
    }
    return tape.finish(0.42f);
}

Sound city_ambience(int rate) {
    // A low rumble of traffic and wind, its end cross-faded into its start so it loops unheard.
    constexpr double kSeconds = 6.0;
    constexpr double kOverlap = 0.5;
    // Half a second longer than the loop, to have sound left over that carries on past the loop's
    // end.
    Tape long_tape(rate, kSeconds + kOverlap, false);
    // The huge decay time keeps the level flat, since a falling rumble would give the loop's two
    // ends different loudness.
    play(long_tape, 0.0,
         Hiss{.amp = 0.5,
              .attack = 0.001,
              .decay = 1e9,
              .length = kSeconds + kOverlap,
              .bright = 320,
              .dull = 260,
              .seed = 29});
    // A swell of wind from 1.5 to 4.5 s, well clear of the part that is blended.
    play(long_tape, 1.5,
         Hiss{.amp = 0.25,
              .attack = 1.2,
              .decay = 0.9,
              .length = 3.0,
              .bright = 900,
              .dull = 400,
              .seed = 31});
    Sound raw = long_tape.finish(1.0f);
    const auto length = static_cast<std::size_t>(kSeconds * rate);
    // What the tape holds beyond the loop: 24000 samples at a rate of 48000.
    const auto overlap = raw.samples.size() - length;
    Samples looped(raw.samples.begin(), raw.samples.begin() + static_cast<long>(length));
    for (std::size_t i = 0; i < overlap; ++i) {
        // The loop opens entirely on the left-over sound (w = 0), whose first sample is the one
        // that followed the loop's last, and moves over to its own start by the end of the
        // overlap. The tape's attack and end fade both fall where their weight is near 0.
        const float w = static_cast<float>(i) / static_cast<float>(overlap);
        looped[i] = looped[i] * w + raw.samples[length + i] * (1.0f - w);
    }
    for (std::size_t i = 0; i < looped.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // A slow swell between 0.15 and 0.25 of full level. It makes exactly one cycle per loop,
        // so the gain is the same at both ends and adds no step at the seam.
        looped[i] *= static_cast<float>(0.25 * (0.8 + 0.2 * std::sin(kTwoPi * t / kSeconds)));
    }
    // Marked as looping by hand, since the tape it came from was a one-shot.
    return {std::move(looped), true};
}

Sound chime(std::string_view name, int rate) {
    // The name's hash chooses one of 12 pitches (notes 72 to 83) and, from other bits, one of four
    // lengths from 0.15 to 0.33 s. A name keeps its chime throughout a run, but the standard does
    // not promise the same hash in another run or library, and two names can share a chime.
    const std::size_t hash = std::hash<std::string_view>{}(name);
    const double f = note(72 + static_cast<int>(hash % 12));
    const double seconds = 0.15 + static_cast<double>((hash >> 8U) % 4) * 0.06;
    Tape tape(rate, seconds, false);
    play(tape, 0.0,
         Tone{.from = f,
              .to = f,
              .amp = 0.35,
              .attack = 0.005,
              .decay = seconds * 0.35,
              .length = seconds});
    return tape.finish(0.4f);
}

using Maker = Sound (*)(int);

struct Named {
    std::string_view name;
    Maker make;
};

// Pieces that need code of their own rather than a list of voices. Two names may share a maker,
// and the lambdas must capture nothing, as only then do they convert to a plain function pointer.
constexpr std::array kSounds{
    Named{"win", win},
    Named{"level_complete", win},
    Named{"loss", loss},
    Named{"level_failed", loss},
    Named{"menu_theme", menu_theme},
    Named{"battle_theme", battle_theme},
    Named{"city_ambience", city_ambience},
    Named{"menu_welcome",
          [](int rate) {
              return bells({{0.0, 72}, {0.0, 79}, {0.25, 76}, {0.25, 84}}, 1.1, rate);
          }},
    Named{"menu_reminder",
          [](int rate) {
              return bells({{0.0, 79}, {0.22, 74}}, 0.9, rate);
          }},
};

// Only names with the prefix count: "shot_pistol" finds the pistol, plain "pistol" does not. Null
// also for "shot_rail_gun", which without_shot() deals with.
const Gun* gun_of(std::string_view name) {
    if (!name.starts_with("shot_")) {
        return nullptr;
    }
    name.remove_prefix(5);
    for (const Gun& gun : kGuns) {
        if (gun.name == name) {
            return &gun;
        }
    }
    return nullptr;
}

/// The special guns' shots are effects of their own: "shot_rail_gun" is "rail_gun".
std::string_view without_shot(std::string_view name) {
    if (name.starts_with("shot_")) {
        name.remove_prefix(5);
        // Only these two may drop the prefix. For other names the result is a blank name that no
        // table lists, so "shot_click" becomes a chime and does not play the click. Another
        // special gun kept as an effect has to be added here.
        if (name != "grenade_launcher" && name != "rail_gun") {
            return {};
        }
    }
    return name;
}

Maker maker_of(std::string_view name) {
    for (const Named& named : kSounds) {
        if (named.name == name) {
            return named.make;
        }
    }
    return nullptr;
}

}  // namespace

Sound synthesise(std::string_view name, int sample_rate) {
    // Keeps the rate usable as a divisor and the tapes at a sensible size. The samples are made at
    // the clamped rate: asked for 4000, this renders at 8000.
    const int rate = std::clamp(sample_rate, 8000, 192000);
    // Looked up by the full name, because without_shot() blanks the names of the ordinary guns.
    if (const Gun* gun = gun_of(name)) {
        return gun_shot(*gun, rate);
    }
    const std::string_view sound = without_shot(name);
    if (const Effect* effect = effect_of(sound)) {
        return render(*effect, rate);
    }
    if (const Maker make = maker_of(sound)) {
        return make(rate);
    }
    // Takes the name as it was given, so different unknown names can still be told apart by ear.
    return chime(name, rate);
}

bool is_known_sound(std::string_view name) {
    // Goes through the same three lookups as synthesise() and must be kept in step with it: false
    // means synthesise() would answer with a chime.
    const std::string_view sound = without_shot(name);
    return gun_of(name) != nullptr || effect_of(sound) != nullptr || maker_of(sound) != nullptr;
}

bool is_music(std::string_view name) {
    return name == kMenuMusic || name == kLevelMusic;
}

std::string shot_sound_of(std::string_view gun_sprite) {
    // Makes "shot_rifle" from "gun_rifle", and from plain "rifle" as well. It does not check that
    // such a gun exists.
    if (gun_sprite.starts_with("gun_")) {
        gun_sprite.remove_prefix(4);
    }
    return "shot_" + std::string(gun_sprite);
}

// Writes mono 16-bit PCM, replacing an existing file. The whole file is put together in memory
// first and written in one go; the rate goes into the header as given, so it must be the one the
// samples were made at.
void save_wav(const std::filesystem::path& file, std::span<const float> samples, int sample_rate) {
    const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out;
    // Puts out the lowest `bytes` bytes, lowest first, as WAV requires, whatever the byte order of
    // the machine: put(16, 4) gives 16, 0, 0, 0.
    const auto put = [&out](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFU));
        }
    };
    out += "RIFF";
    // The size of all that follows this field: 4 bytes for "WAVE", 24 for the format chunk, 8 for
    // the data chunk's header, then the samples.
    put(36 + data_bytes, 4);
    out += "WAVEfmt ";
    // Length of the format chunk's body, the six fields up to the "data" mark.
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(static_cast<std::uint32_t>(sample_rate), 4);
    // Bytes per second, two for each sample.
    put(static_cast<std::uint32_t>(sample_rate) * 2, 4);
    // Bytes per sample frame, then bits per sample; both must change together with the sample
    // width.
    put(2, 2);
    put(16, 2);
    out += "data";
    put(data_bytes, 4);
    for (const float sample : samples) {
        // Infinity and NaN become silence, and other values are held to the range, since a larger
        // one would wrap round in 16 bits and come out as a loud crack.
        const float clamped = std::isfinite(sample) ? std::clamp(sample, -1.0f, 1.0f) : 0.0f;
        // Scaling by 32767 both ways keeps the wave symmetrical and within 16 bits. A sample of
        // -0.5 rounds to -16384, which is written as the bytes 00 C0.
        put(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(clamped * 32767.0f))),
            2);
    }
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(out.data(), static_cast<std::streamsize>(out.size()));
    // Flushing pushes the buffered bytes out while a failure can still be reported. A file that
    // could not be opened ends up here too, as the stream is already in a failed state.
    if (!stream.flush()) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

}  // namespace sortie::client
