// DES text parse and write of a generated document of about 2 MB.

#include "data/des_file.h"
#include "data/des_parser.h"
#include "data/des_writer.h"
#include "data/jsn_json.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace
{
// The document as the writer lays it out: nested sections of integers, floats, vectors and strings.
const std::string& DesText()
{
    // Built on the first call and kept for the rest of the process. Callers fetch the text before
    // their timed loop, so generating it is not part of a measurement.
    static const std::string text = []
    {
        // The fixed seed gives the same document on every run of a build, which keeps results
        // comparable between runs.
        std::mt19937 rng(7);
        std::string out = "// generated\r\n\r\n";
        char line[160];
        int section = 0;
        // The size is tested only between sections, so the text ends with a whole section and runs
        // slightly past 2,097,152 bytes.
        while (out.size() < 2 * 1024 * 1024)
        {
            // The increment takes effect after the heading is formatted, while the name line below
            // reads the new value: [object0] holds "Object number 1".
            std::snprintf(line, sizeof line, "[object%d]\r\n{\r\n", section++);
            out += line;
            for (int i = 0; i < 8; ++i)
            {
                // The remainder is cast to int before the subtraction, since unsigned arithmetic
                // would wrap below zero. The range is -50000 to 49999.
                std::snprintf(line, sizeof line, "\tcount%d = %d\r\n", i, int(rng() % 100000) - 50000);
                out += line;
                std::snprintf(line, sizeof line, "\tscale%d = %.4f\r\n", i, double(rng() % 100000) / 997.0);
                out += line;
            }
            std::snprintf(line, sizeof line, "\tposition = %.3f,%.3f,%.3f\r\n", double(rng() % 10000) / 7.0,
                          double(rng() % 10000) / 9.0, double(rng() % 10000) / 11.0);
            out += line;
            // The doubled escaping leaves a backslash before each inner quote in the text itself,
            // so the parser also has escaped quotes to handle.
            std::snprintf(line, sizeof line, "\tname = \"Object number %d with a \\\"quoted\\\" part\"\r\n",
                          section);
            out += line;
            out += "\t[child]\r\n\t{\r\n";
            std::snprintf(line, sizeof line, "\t\tcolor = %.2f,%.2f,%.2f,1.0\r\n\t\tvisible = 1\r\n",
                          double(rng() % 100) / 100.0, double(rng() % 100) / 100.0,
                          double(rng() % 100) / 100.0);
            out += line;
            out += "\t}\r\n}\r\n";
        }
        return out;
    }();
    return text;
}

// The same document as JSON: sections as objects, vectors as arrays.
void AppendJson(std::u16string& out, const DES_Data::SectionNode* section)
{
    // Values come first, then child sections by recursion, all appended to the one string. The
    // flag below is local to each call, so every nested object starts its own comma count.
    out += u'{';
    bool first = true;
    // Shared by both loops, so a child section that follows values also gets its comma. The name
    // goes out without escaping and must hold no quote or backslash, which is true of the
    // generated names.
    auto key = [&](const char16_t* name)
    {
        if (!first) out += u',';
        first = false;
        out += u'"';
        out += name;
        out += u"\":";
    };
    for (const DES_Data::DataNode* d = section->firstData; d; d = d->next)
    {
        key(d->name);
        char buf[32];
        switch (d->type)
        {
        case DES_Data::DT_S32:
            std::snprintf(buf, sizeof buf, "%d", d->value.s32);
            for (const char* p = buf; *p; ++p) out += char16_t(*p);
            break;
        case DES_Data::DT_F32:
            DES_Writer::Writer_AppendFloat(out, d->value.f32);
            break;
        case DES_Data::DT_STRING:
            out += u'"';
            for (const char16_t* p = d->value.string; *p; ++p)
            {
                // JSON ends a string at a bare quote and reads a backslash as an escape, so both
                // get a backslash in front.
                if (*p == '"' || *p == '\\') out += u'\\';
                out += *p;
            }
            out += u'"';
            break;
        default:
        {
            out += u'[';
            // The component count comes from the enumerator's distance to DT_VECTOR2: that type
            // gives 0 + 2 = 2, and DT_VECTOR4 gives 4 as long as the three vector types stay
            // consecutive. A new type of another kind needs its own case, or it would land here.
            for (int i = 0; i < d->type - DES_Data::DT_VECTOR2 + 2; ++i)
            {
                if (i) out += u',';
                DES_Writer::Writer_AppendFloat(out, d->value.v[i]);
            }
            out += u']';
        }
        }
    }
    for (const DES_Data::SectionNode* c = section->firstChild; c; c = c->nextSibling)
    {
        key(c->name);
        AppendJson(out, c);
    }
    out += u'}';
}

const std::u16string& JsonText()
{
    // The characters are copied into the result, so it does not depend on the file and section
    // objects, which end with this lambda.
    static const std::u16string text = []
    {
        const std::string& des = DesText();
        DES_File file;
        DES_Section root;
        file.Load(reinterpret_cast<const uint8_t*>(des.data()), des.size(), u"bench.des", &root, 0);
        std::u16string out;
        AppendJson(out, root.section);
        return out;
    }();
    return text;
}

void BM_JsonParse(benchmark::State& state)
{
    // Loading the DES text and converting it happen here, ahead of the timed loop.
    const std::u16string& text = JsonText();
    for (auto _ : state)
    {
        // A new object for each iteration, so its construction and destruction are timed along
        // with the parse.
        JSN_Json json;
        if (!json.Json_ReadFromString(MOS_StringTemp(text.data(), int32_t(text.size())), 0))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(&json);
    }
    // Counted in the bytes of the DES text, so that both rates describe the same data.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(DesText().size()));
}

void BM_DesParse(benchmark::State& state)
{
    const std::string& text = DesText();
    // Needed only for its string delimiters, so one instance serves all iterations.
    DES_File file;
    for (auto _ : state)
    {
        // Parser and result both end inside the iteration, so releasing them counts towards the
        // time. The result is declared later and therefore goes first.
        DES_Parser parser;
        auto data = parser.Parse(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                 file.File_GetStringDelimiters());
        if (!data) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(data.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// Writes the parsed document back out section by section.
void WriteSection(DES_Writer& writer, const DES_Data::SectionNode* section)
{
    // The section's own name is not written here; the caller brackets the call with begin and end.
    // The root is passed without them, so only its contents appear in the output.
    for (const DES_Data::DataNode* d = section->firstData; d; d = d->next)
    {
        // A node of a type not listed is passed over without a message.
        switch (d->type)
        {
        case DES_Data::DT_S32:
            writer.Writer_WriteS32(d->name, d->value.s32);
            break;
        case DES_Data::DT_F32:
            writer.Writer_WriteF32(d->name, d->value.f32);
            break;
        case DES_Data::DT_STRING:
            writer.Writer_WriteString(d->name, d->value.string);
            break;
        case DES_Data::DT_VECTOR2:
            writer.Writer_WriteVector2(d->name, d->value.v);
            break;
        case DES_Data::DT_VECTOR3:
            writer.Writer_WriteVector3(d->name, d->value.v);
            break;
        case DES_Data::DT_VECTOR4:
            writer.Writer_WriteVector4(d->name, d->value.v);
            break;
        }
    }
    for (const DES_Data::SectionNode* c = section->firstChild; c; c = c->nextSibling)
    {
        writer.Writer_BeginSection(c->name);
        WriteSection(writer, c);
        writer.Writer_EndSection();
    }
}

void BM_DesWrite(benchmark::State& state)
{
    const std::string& text = DesText();
    DES_File file;
    DES_Section root;
    // The tree is loaded once and only read afterwards, so the loop measures writing alone.
    file.Load(reinterpret_cast<const uint8_t*>(text.data()), text.size(), u"bench.des", &root, 0);
    std::string path = (std::filesystem::temp_directory_path() / "bench_des_write.des").string();
    std::u16string name(path.begin(), path.end());
    for (auto _ : state)
    {
        // Opening and closing are inside the loop, so file system cost is part of the result.
        DES_Writer writer;
        writer.Writer_Open(DES_Temp(name), 0, 1);
        WriteSection(writer, root.section);
        writer.Writer_Close();
    }
    // The rate uses the size of the written file, not of the source text. It has to be read before
    // the file is removed.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
    std::filesystem::remove(path);
}
} // namespace

BENCHMARK(BM_DesParse)->Name("ours:des_parse_2mb")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonParse)->Name("peer:des_parse_2mb")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesWrite)->Name("ours:des_write_2mb")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
