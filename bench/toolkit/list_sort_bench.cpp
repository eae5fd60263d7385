// Sorting a report list by a header click: our stable sort beside the
// reference order's own algorithm, which repeatedly finds the first adjacent
// pair in the wrong order from the head, swaps it and starts again (about
// n^3 / 8 comparisons on shuffled rows). Both run in the same process on the
// same rows, and each run of the peer checks that ours gives its order.
//
// Shuffled rows: 1,000 for both. The swap sort on 10,000 shuffled rows needs
// over 10^11 comparisons (hours), so it runs only with
// KLANGOR_BENCH_SLOW_SWAP_SORT=1; 10,000 rows that were sorted before ten more
// were appended (the list appends unsorted) are measured for both.

#include "toolkit/paint/widgets/list_view.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

enum Kind : int64_t
{
    kShuffled = 0,
    kSortedPlusTen = 1,
};

// File-name-like texts over few letters in both cases, so many rows tie.
std::vector<std::string> Texts(int64_t n, Kind kind)
{
    std::mt19937 rng(uint32_t(n * 31 + kind));
    const char letters[] = "abcdeABCDE_0123";
    std::vector<std::string> texts;
    for (int64_t i = 0; i < n; ++i) {
        std::string s;
        for (int k = 3 + int(rng() % 8); k > 0; --k)
            s += letters[rng() % (sizeof letters - 1)];
        texts.push_back(s + ".wav");
    }
    if (kind == kSortedPlusTen)
        std::stable_sort(texts.begin(), texts.end() - 10,
                         [](const std::string& a, const std::string& b) { return CompareListTexts(a.c_str(), b.c_str()) < 0; });
    return texts;
}

void Fill(LViewListRowList& rows, const std::vector<std::string>& texts)
{
    rows.Clear();
    for (size_t i = 0; i < texts.size(); ++i) {
        auto* r = new LViewListRow;
        r->cells.resize(2);
        std::snprintf(r->cells[0].text, sizeof r->cells[0].text, "%s", texts[i].c_str());
        r->userData = i;
        rows.Append(r);
    }
}

void SwapSort(LViewListRowList& rows, uint64_t column, bool ascending)
{
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (LViewListRow** link = &rows.head; *link && (*link)->next; link = &(*link)->next) {
            LViewListRow* a = *link;
            LViewListRow* b = a->next;
            int c = CompareListTexts(a->SortText(column), b->SortText(column));
            if (ascending ? c > 0 : c < 0) {
                a->next = b->next;
                b->next = a;
                *link = b;
                swapped = true;
                break;
            }
        }
    }
}

std::vector<uint64_t> Order(const LViewListRowList& rows)
{
    std::vector<uint64_t> ids;
    for (LViewListRow* r = rows.head; r; r = r->next)
        ids.push_back(r->userData);
    return ids;
}

void Run(benchmark::State& state, bool swapSort)
{
    std::vector<std::string> texts = Texts(state.range(0), Kind(state.range(1)));
    LViewListRowList rows;
    for (auto _ : state) {
        state.PauseTiming();
        Fill(rows, texts);
        state.ResumeTiming();
        if (swapSort)
            SwapSort(rows, 0, true);
        else
            SortListRows(rows, 0, true);
        benchmark::DoNotOptimize(rows.head);
    }
    state.counters["rows"] = double(state.range(0));
    if (!swapSort)
        return;
    // The peer's result is the reference: ours must give the same order. A
    // second click (descending) is checked where the peer can afford it.
    LViewListRowList ours;
    Fill(ours, texts);
    SortListRows(ours, 0, true);
    bool same = Order(ours) == Order(rows);
    if (same && state.range(0) <= 1000) {
        SortListRows(ours, 0, false);
        SwapSort(rows, 0, false);
        same = Order(ours) == Order(rows);
    }
    if (!same)
        state.SkipWithError("the two sorts disagree");
    state.counters["same_order"] = same ? 1 : 0;
}

void BM_ListSortOurs(benchmark::State& state)
{
    Run(state, false);
}

void BM_ListSortSwapPeer(benchmark::State& state)
{
    Run(state, true);
}

BENCHMARK(BM_ListSortOurs)
    ->Args({1000, kShuffled})
    ->Args({10000, kShuffled})
    ->Args({1000, kSortedPlusTen})
    ->Args({10000, kSortedPlusTen})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListSortSwapPeer)
    ->Args({1000, kShuffled})
    ->Args({1000, kSortedPlusTen})
    ->Args({10000, kSortedPlusTen})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool slowRegistered = [] {
    const char* slow = std::getenv("KLANGOR_BENCH_SLOW_SWAP_SORT");
    if (slow && slow[0] == '1')
        benchmark::RegisterBenchmark("BM_ListSortSwapPeer/10000/0", [](benchmark::State& s) { Run(s, true); })
            ->Args({10000, kShuffled})
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
