// The sung notes of a pitch track: voiced stretches, the least-cost path through the semitones,
// and the clean-up of short notes.
#include "tools/analysis/note_segmenter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace cantorix::tools {

namespace {

float median(std::vector<float> v) {
    if (v.empty()) return 0;
    const size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
    const float upper = v[mid];
    if (v.size() % 2 == 1) return upper;
    const float lower = *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid));
    return 0.5f * (lower + upper);
}

// Frames [begin, end) of a stretch taken as one note.
struct Span {
    size_t begin, end;
    float pitch;
};

}  // namespace

NoteSegmenter::NoteSegmenter(double hopSeconds, const SegmenterOptions& options, Sink sink)
    : hop_(hopSeconds), o_(options), sink_(std::move(sink)) {}

void NoteSegmenter::add(const PitchFrame& f) {
    if (!f.voiced()) {
        if (!run_.empty() && f.seconds - lastVoiced_ > o_.maxGapSeconds + 0.5 * hop_) endRun();
        return;
    }
    if (!run_.empty() && (f.seconds - lastVoiced_ > o_.maxGapSeconds + hop_ ||
                          f.seconds - run_.front().seconds > o_.maxRunSeconds)) {
        endRun();
    }
    run_.push_back({f.seconds, static_cast<float>(hzToNote(f.hz)), f.level});
    lastVoiced_ = f.seconds;
}

void NoteSegmenter::finish() { endRun(); }

void NoteSegmenter::endRun() {
    if (run_.empty()) return;
    std::vector<Voiced> run;
    run.swap(run_);
    if (run.back().seconds - run.front().seconds + hop_ >= o_.minRunSeconds) segment(run);
}

void NoteSegmenter::segment(const std::vector<Voiced>& run) {
    const size_t n = run.size();
    float lowest = run[0].note, highest = run[0].note;
    for (const Voiced& v : run) {
        lowest = std::min(lowest, v.note);
        highest = std::max(highest, v.note);
    }
    const int base = static_cast<int>(std::floor(lowest)) - 1;
    const size_t states = static_cast<size_t>(static_cast<int>(std::ceil(highest)) + 1 - base + 1);

    // Least-cost path: cost[s] after each frame, and the state each came from.
    const double unit = hop_ / (o_.sigma * o_.sigma);
    std::vector<double> cost(states, 0.0), next(states);
    std::vector<uint16_t> from(n * states);
    for (size_t t = 0; t < n; ++t) {
        size_t best = 0;
        for (size_t s = 1; s < states; ++s) {
            if (cost[s] < cost[best]) best = s;
        }
        const double change = t == 0 ? 0.0 : cost[best] + o_.switchCost;
        for (size_t s = 0; s < states; ++s) {
            const double d = run[t].note - static_cast<double>(base + static_cast<int>(s));
            const double emit = unit * std::min(d * d, 4.0);
            const bool stay = t == 0 || cost[s] <= change;
            next[s] = (stay ? cost[s] : change) + emit;
            from[t * states + s] = static_cast<uint16_t>(stay ? s : best);
        }
        cost.swap(next);
    }
    std::vector<size_t> path(n);
    size_t s = static_cast<size_t>(std::min_element(cost.begin(), cost.end()) - cost.begin());
    for (size_t t = n; t-- > 0;) {
        path[t] = s;
        s = from[t * states + s];
    }

    auto spanPitch = [&](size_t b, size_t e) {
        std::vector<float> v;
        v.reserve(e - b);
        for (size_t i = b; i < e; ++i) v.push_back(run[i].note);
        return median(std::move(v));
    };
    auto seconds = [&](const Span& sp) { return run[sp.end - 1].seconds - run[sp.begin].seconds + hop_; };
    std::vector<Span> spans;
    for (size_t b = 0; b < n;) {
        size_t e = b + 1;
        while (e < n && path[e] == path[b]) ++e;
        spans.push_back({b, e, spanPitch(b, e)});
        b = e;
    }
    // Short notes join the neighbour nearer in pitch, shortest first; then neighbours on the same
    // whole note are one note.
    for (;;) {
        size_t shortest = spans.size();
        for (size_t i = 0; i < spans.size(); ++i) {
            const bool edge = i == 0 || i + 1 == spans.size();
            const double least = edge ? o_.minEdgeNoteSeconds : o_.minNoteSeconds;
            if (spans.size() > 1 && seconds(spans[i]) < least &&
                (shortest == spans.size() || seconds(spans[i]) < seconds(spans[shortest]))) {
                shortest = i;
            }
        }
        if (shortest == spans.size()) break;
        const size_t i = shortest;
        size_t j;
        if (i == 0) {
            j = 1;
        } else if (i + 1 == spans.size()) {
            j = i - 1;
        } else {
            j = std::fabs(spans[i - 1].pitch - spans[i].pitch) <= std::fabs(spans[i + 1].pitch - spans[i].pitch) ? i - 1
                                                                                                            : i + 1;
        }
        const size_t keep = std::min(i, j), gone = std::max(i, j);
        spans[keep].end = spans[gone].end;
        spans.erase(spans.begin() + static_cast<std::ptrdiff_t>(gone));
        spans[keep].pitch = spanPitch(spans[keep].begin, spans[keep].end);
    }
    for (size_t i = 1; i < spans.size();) {
        if (std::lround(spans[i].pitch) == std::lround(spans[i - 1].pitch)) {
            spans[i - 1].end = spans[i].end;
            spans[i - 1].pitch = spanPitch(spans[i - 1].begin, spans[i - 1].end);
            spans.erase(spans.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }

    // The path changes note half-way through a glide; the note begins where the glide does: at
    // the last frame before the change, within reach, that is as far from the new note as any
    // (within a few cents), on a pitch curve without single wild frames (a median of three).
    auto smoothed = [&](size_t i) {
        if (i == 0 || i + 1 >= n) return run[i].note;
        float a = run[i - 1].note, b = run[i].note, c = run[i + 1].note;
        return std::max(std::min(a, b), std::min(std::max(a, b), c));
    };
    const size_t maxBack = static_cast<size_t>(o_.maxGlideBackSeconds / hop_);
    for (size_t i = 1; i < spans.size(); ++i) {
        const float away = spans[i].pitch > spans[i - 1].pitch ? -1.0f : 1.0f;  // toward the old note
        const size_t change = spans[i].begin;
        const size_t first = std::max(spans[i - 1].begin + 1, change > maxBack ? change - maxBack : 0);
        float extreme = -1e9f;
        for (size_t b = first; b <= change; ++b) extreme = std::max(extreme, away * smoothed(b));
        size_t b = change;
        while (b > first && away * smoothed(b) < extreme - 0.05f) --b;
        spans[i].begin = b;
        spans[i - 1].end = b;
    }

    for (const Span& sp : spans) {
        TranscribedNote note;
        note.onset = run[sp.begin].seconds - 0.5 * hop_;
        note.offset = run[sp.end - 1].seconds + 0.5 * hop_;
        note.pitch = sp.pitch;
        note.note = static_cast<int>(std::lround(sp.pitch));
        if (o_.keepCurve) note.curve.reserve(sp.end - sp.begin);
        for (size_t i = sp.begin; i < sp.end; ++i) {
            note.level = std::max(note.level, run[i].level);
            if (o_.keepCurve) note.curve.emplace_back(run[i].seconds, run[i].note);
        }
        sink_(std::move(note));
    }
}

void snapNotes(std::vector<TranscribedNote>& notes, int mask) {
    for (TranscribedNote& n : notes) n.note = static_cast<int>(std::lround(n.pitch - centsFromNearest(n.pitch, mask) / 100.0));
    std::vector<TranscribedNote> joined;
    for (TranscribedNote& n : notes) {
        if (!joined.empty() && joined.back().note == n.note && n.onset - joined.back().offset < 1e-6) {
            TranscribedNote& last = joined.back();
            last.offset = n.offset;
            last.level = std::max(last.level, n.level);
            last.curve.insert(last.curve.end(), n.curve.begin(), n.curve.end());
            continue;
        }
        joined.push_back(std::move(n));
    }
    notes = std::move(joined);
}

std::vector<TranscribedNote> segmentNotes(const std::vector<PitchFrame>& frames, double hopSeconds,
                                          const SegmenterOptions& options) {
    std::vector<TranscribedNote> notes;
    NoteSegmenter s(hopSeconds, options, [&](TranscribedNote&& n) { notes.push_back(std::move(n)); });
    for (const PitchFrame& f : frames) s.add(f);
    s.finish();
    return notes;
}

}  // namespace cantorix::tools
