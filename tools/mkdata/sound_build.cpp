/*
 * Turns catalog entries into finished sound files. MakeSoundSignal renders one entry from its
 * score or recipe, fixes its start or end and sets its level; BuildSoundFiles encodes that signal
 * into one or two members in memory. WriteSoundSet runs those two on a few threads, then does all
 * the writing, cleaning up and stamping on the calling thread once they have finished. Faults
 * travel through Diagnostics, with a separate one for each entry while the threads run.
 */
#include "mkdata/sound_build.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "mkdata/sound_encoder.hpp"
#include "mkdata/sound_music.hpp"
#include "mkdata/sound_score.hpp"
#include "mkdata/sound_signal.hpp"
#include "mkdata/source_file.hpp"

namespace vantor::mkdata {
namespace {

constexpr double kMusicLoopSearch = 0.12;  // seconds from the start
constexpr unsigned kSoundWorkers = 3;

std::optional<Stereo> RenderMusic(const SoundSpec& spec, const std::filesystem::path& data_dir,
                                  const std::string& soundfont, Diagnostics& diagnostics) {
    const std::filesystem::path path =
        data_dir / "sound" / "music" / (std::string(spec.name) + ".txt");
    const std::optional<std::string> text = ReadSourceFile(path, diagnostics);
    if (!text) return std::nullopt;
    const std::optional<Score> score = ParseScore(*text, path.string(), diagnostics);
    if (!score) return std::nullopt;
    std::optional<Stereo> raw = RenderScore(*score, spec.name, soundfont, diagnostics);
    if (!raw) return std::nullopt;
    const size_t lap = static_cast<size_t>(std::nearbyint(score->LengthSeconds() * kMusicRate));
    // The lap is cut to an even number of frames so that halving the rate leaves a whole number:
    // 100,001 becomes 100,000 and then 50,000. An odd lap would put the seam of the loop between
    // two frames.
    WrapTail(*raw, lap - lap % 2);
    return HalveRate(*raw, true);
}

// A one-shot ends where it has faded below a thousandth of its peak, with a
// short fade so it ends on silence; it starts from silence too.
void TrimOneShot(Stereo& stereo) {
    // With a peak of 0 no frame counts as below the limit, so a silent signal keeps its length.
    const double peak = PeakOf(stereo);
    size_t end = stereo.size();
    // Both sides must be quiet before a frame goes, so a sound that lingers on one side only is
    // kept.
    while (end > 0 && std::fabs(stereo.left[end - 1]) < peak * 1e-3 &&
           std::fabs(stereo.right[end - 1]) < peak * 1e-3)
        --end;
    // Up to 0.02 s of the quiet part is kept for the fade. If the sound is loud to its very end
    // there is nothing to give back, and the fade falls on the sound itself.
    end = std::min(stereo.size(), end + Frames(0.02));
    stereo.left.resize(end);
    stereo.right.resize(end);
    const size_t fade_out = std::min(end, Frames(0.02));
    for (size_t i = 0; i < fade_out; ++i) {
        // i counts back from the end, so the last frame is multiplied by 0 and the gain rises
        // towards the middle.
        const float g = static_cast<float>(i) / static_cast<float>(fade_out);
        stereo.left[end - 1 - i] *= g;
        stereo.right[end - 1 - i] *= g;
    }
    const size_t fade_in = std::min(end, Frames(0.002));
    for (size_t i = 0; i < fade_in; ++i) {
        const float g = static_cast<float>(i) / static_cast<float>(fade_in);
        stereo.left[i] *= g;
        stereo.right[i] *= g;
    }
}

bool IsSoundFile(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The stamp's extension matches neither, so the cleanup in WriteSoundSet leaves "sound.stamp"
    // alone.
    return ext == ".SCP" || ext == ".MCP";
}

}  // namespace

std::optional<Stereo> MakeSoundSignal(const SoundSpec& spec, const std::filesystem::path& data_dir,
                                      const std::string& soundfont, Diagnostics& diagnostics) {
    std::optional<Stereo> made;
    if (spec.recipe == nullptr) {
        made = RenderMusic(spec, data_dir, soundfont, diagnostics);
    } else {
        // Seeding from the name makes the draws independent of the other entries and of which
        // thread does the work. Renaming an entry changes its seed.
        Rng rng(SoundSeed(spec.name));
        made = spec.recipe(rng, spec);
    }
    if (!made || made->size() == 0) {
        if (made) diagnostics.Error(spec.name, 0, "the sound came out empty");
        return std::nullopt;
    }
    Stereo& s = *made;
    if (spec.loop) {
        // A score may only be turned within its first 0.12 s, so that the piece still begins at
        // its beginning. A recipe's loop has no such start, and its whole lap is searched.
        const size_t window = spec.recipe == nullptr ? Frames(kMusicLoopSearch) : s.size();
        RotateLoop(s, QuietLoopPoint(s, 0, window));
    } else {
        TrimOneShot(s);
    }
    // The level is set last, so it is matched on the frames that remain after trimming.
    Normalize(s, LoudnessTarget(spec.kind), kSoundPeakLimit, kSoundRate);
    return made;
}

std::vector<Member> BuildSoundFiles(const SoundSpec& spec, const std::filesystem::path& data_dir,
                                    const std::string& soundfont, Diagnostics& diagnostics) {
    std::vector<Member> files;
    const std::optional<Stereo> s = MakeSoundSignal(spec, data_dir, soundfont, diagnostics);
    if (!s) return files;
    const std::vector<std::string> names = SoundMemberNames(spec);
    // SoundMemberNames lists the stereo name before the mono one, and the pushes below must keep
    // that order. For an entry with only a mono file, names[0] is already the ".MCP" name.
    size_t next = 0;
    if (spec.stereo) {
        files.push_back({names[next++], EncodeStereoSound(ToPcm(s->left), ToPcm(s->right))});
    }
    if (spec.mono) {
        Stereo mono = FromMono(MonoOf(*s));
        // Averaging two differing sides can lower the level, so the mono signal needs its own
        // match.
        Normalize(mono, LoudnessTarget(spec.kind), kSoundPeakLimit, kSoundRate);
        files.push_back({names[next++], EncodeMonoSound(ToPcm(mono.left))});
    }
    return files;
}

bool WriteSoundSet(const std::filesystem::path& data_dir, const std::filesystem::path& out_dir,
                   const std::string& soundfont, const std::vector<std::string>& only,
                   Diagnostics& diagnostics) {
    std::error_code error;
    std::filesystem::create_directories(out_dir, error);
    if (error) {
        diagnostics.Error(out_dir.string(), 0, "cannot be created: " + error.message());
        return false;
    }
    // The specs are independent (each renders in one thread of its own, from
    // its own seed), so a few workers share them; their files and faults are
    // gathered in the catalog's order.
    const std::vector<SoundSpec>& catalog = SoundCatalog();
    // Both vectors get their full size before the threads start, and each slot is written by the
    // one worker that drew its index, so no lock is needed.
    std::vector<std::vector<Member>> files(catalog.size());
    std::vector<Diagnostics> faults(catalog.size());
    std::atomic<size_t> next{0};
    const auto work = [&]() {
        // The atomic next++ hands out each index once; a worker stops when it draws one past the
        // end. An entry left out by the filter leaves its slots empty.
        for (size_t i = next++; i < catalog.size(); i = next++) {
            const SoundSpec& spec = catalog[i];
            if (!only.empty() && std::find(only.begin(), only.end(), spec.name) == only.end())
                continue;
            files[i] = BuildSoundFiles(spec, data_dir, soundfont, faults[i]);
        }
    };
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < kSoundWorkers; ++w)
        workers.emplace_back(work);
    // The results may be read only after every worker has been joined.
    for (std::thread& worker : workers)
        worker.join();
    std::set<std::string> made;
    for (size_t i = 0; i < catalog.size(); ++i) {
        for (const std::string& message : faults[i].Messages())
            diagnostics.Error(message);
        for (const Member& file : files[i]) {
            std::ofstream out(out_dir / file.name, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(file.bytes.data()),
                      static_cast<std::streamsize>(file.bytes.size()));
            if (!out) diagnostics.Error((out_dir / file.name).string(), 0, "cannot be written");
            made.insert(file.name);
        }
    }
    // A run with faults or a filter stops here. Its set of made names is incomplete, and the
    // cleanup below would delete good files of the entries it did not make.
    if (!diagnostics.Ok() || !only.empty()) return diagnostics.Ok();
    for (std::filesystem::directory_iterator it(out_dir, error), end; !error && it != end;
         it.increment(error)) {
        if (IsSoundFile(it->path()) && made.count(it->path().filename().string()) == 0)
            std::filesystem::remove(it->path(), error);
    }
    std::ofstream stamp(out_dir / "sound.stamp", std::ios::trunc);
    // The set is sorted, so the stamp's lines do not depend on the catalog's order.
    for (const std::string& name : made)
        stamp << name << "\n";
    return diagnostics.Ok();
}

}  // namespace vantor::mkdata
