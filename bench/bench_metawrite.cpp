// Rewriting the head of one page that repeats its META tags thousands of
// times: the time should grow with the number of tags, not with its square.
#include "metatags/MetaTagsClassUnit.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

namespace {

// The tag names are used in turn, so each name appears tags / 4 times in the page.
const char *const kNames[] = { "description", "keywords", "robots", "author" };

QByteArray repeatedPage(int tags)
{
    QByteArray p
        = "<!DOCTYPE html>\r\n<html lang=\"de\">\r\n<head data-x=\"1\">\r\n<title>Viele Tags</title>\r\n";
    // About 48 bytes per tag plus 200 for the head and tail, so the loop below rarely has to grow
    // the buffer.
    p.reserve(tags * 48 + 200);
    for (int i = 0; i < tags; ++i) {
        p += "<meta name=\"";
        p += kNames[i % 4];
        p += "\" content=\"Wert " + QByteArray::number(i) + "\">\r\n";
    }
    p += "</head>\r\n<body><p>Text</p></body>\r\n</html>\r\n";
    return p;
}

void BM_WriteRepeatedTags(benchmark::State &state)
{
    // The catalogue has an empty path and is filled by hand with the four names, all shown.
    TMetaTagsClass cat { QString() };
    for (const char *name : kNames) {
        TMetaTagEntry e;
        e.Name = QString::fromLatin1(name);
        e.Shown = true;
        cat.Add(e);
    }
    const QByteArray page = repeatedPage(int(state.range(0)));
    // Every tag gets the new content "neu", so each repeated tag in the page is a candidate for
    // rewriting.
    TMetaTagList tags = cat.EmptyTagList();
    for (TMetaTagInHTMLFile &t : tags)
        t.Content = QStringLiteral("neu");
    for (auto _ : state)
        benchmark::DoNotOptimize(cat.RewriteText(page, tags).size());
    state.counters["tags"] = double(state.range(0));
    state.counters["bytes"] = double(page.size());
}

// Each argument doubles the tag count: linear time doubles from one step to the next, while
// quadratic time would grow about fourfold.
BENCHMARK(BM_WriteRepeatedTags)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
