/*
 * Builds the data pack that points a client at the addresses of a running world. World_WritePack
 * collects the files, reads the settings text and calls World_SetDesValues on it once per setting,
 * so each call works on the result of the one before. The finished text is turned into its binary
 * form, takes the place of the packed one, and the pack is written to disk as the last step. Any
 * failure before that leaves the output file alone.
 */
#include "world.h"

#include "pack_writer.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace
{
// A blank line gives an empty text. The carriage return is trimmed as well, so that braces and
// closing quotes are recognised in files with CRLF line ends.
std::string Trim(const std::string& line)
{
    const size_t a = line.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    return line.substr(a, line.find_last_not_of(" \t\r") + 1 - a);
}

// The quoted value of a line "key = "value"", or false when the line is no such line.
bool Assignment(const std::string& line, std::string& key, std::string& value)
{
    // For n = "Path" the separator is found at 1, so the key is "n" and the value starts at 5 and
    // is 10 - 1 - 5 = 4 characters long. A line without the separator, the empty one included,
    // stops before back() is called.
    const size_t eq = line.find(" = \"");
    if (eq == std::string::npos || line.back() != '"') return false;
    key = line.substr(0, eq);
    value = line.substr(eq + 4, line.size() - eq - 5);
    return true;
}
} // namespace

// Replaces the d0, d1, ... lines of each section whose path ends in the given one. A section's
// path is made of the n values of the open braces, joined by dots. If no section matches, the
// result is false and text stays as it was.
bool World_SetDesValues(std::string& text, std::string_view path, const std::vector<std::string>& values)
{
    struct Section
    {
        std::string name;
        bool matched = false;
    };
    // The stack of open braces, outermost first. A section's n line has to come before its d
    // lines, because matched is set only when the name is read.
    std::vector<Section> open;
    std::istringstream in(text);
    std::string out, line;
    int found = 0;
    while (std::getline(in, line))
    {
        const std::string t = Trim(line);
        std::string key, value;
        if (t == "{")
            open.push_back({});
        else if (t == "}" && !open.empty())
            open.pop_back();
        else if (!open.empty() && Assignment(t, key, value))
        {
            if (key == "n")
            {
                open.back().name = value;
                std::string full;
                for (const Section& s : open) full += (full.empty() ? "" : ".") + s.name;
                // The match must begin at a dot or at the start: "connection.webdomain" fits
                // "client.connection.webdomain" but not "myconnection.webdomain".
                const bool matches = full.size() >= path.size() &&
                                     full.compare(full.size() - path.size(), path.size(), path) == 0 &&
                                     (full.size() == path.size() || full[full.size() - path.size() - 1] == '.');
                if (matches)
                {
                    open.back().matched = true;
                    ++found;
                    // The new values go right behind the n line with its indentation, and the old
                    // d lines that follow are dropped. The number of values may therefore differ
                    // from before.
                    out += line + "\n";
                    const std::string indent = line.substr(0, line.find_first_not_of(" \t"));
                    for (size_t i = 0; i < values.size(); ++i)
                        out += indent + "d" + std::to_string(i) + " = \"" + values[i] + "\"\n";
                    continue;
                }
            }
            else if (open.back().matched && key.size() > 1 && key[0] == 'd' &&
                     key.find_first_not_of("0123456789", 1) == std::string::npos)
                continue;
        }
        out += line + "\n";
    }
    if (found == 0) return false;
    text = std::move(out);
    return true;
}

bool World_WritePack(const WorldAddresses& a, const std::string& content, const std::string& generated,
                     const std::string& folder, std::string& error)
{
    std::vector<PackItem> items;
    if (!Pack_CollectFolders({content, generated}, true, items, error, {"world"})) return false;

    const std::string settingsFile = "dab-tarvo.des";
    std::ifstream in(content + "/" + settingsFile, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. A file that cannot be opened also ends up as an empty text, so the one test
    // below covers both cases.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.empty())
    {
        error = "cannot read " + content + "/" + settingsFile;
        return false;
    }
    const std::string assets = "http://" + a.assets + "/";
    const std::string host = a.web.substr(0, a.web.rfind(':'));
    struct Setting
    {
        std::string path;
        std::vector<std::string> values;
    };
    // Each path listed must exist in the settings file, since one that is not found ends the whole
    // build with an error.
    std::vector<Setting> settings = {
        {"connection.webapiurl", {"http://" + a.web}},
        {"connection.webdomain", {host}},
        {"connection.presencehost", {a.presence.substr(0, a.presence.rfind(':'))}},
        {"assetloader.assetpathexternal", {assets}},
        // The site's "www" is where the client puts the language's code (the site of each language).
        {"assetcontroller.websitepath", {"http://" + a.web + "/www/"}},
        {"assetcontroller.uploadpath", {"http://" + a.web + "/upload/"}},
        {"assetloader.assetpathinternal", {assets}},
        {"connection.quizroomurl", {"http://" + a.web + "/www/quiz/room/"}},
        {"feedbackaddress", {"http://" + a.web + "/feedback"}},
    };
    // Every kind's hosts: the world's asset host alone.
    for (const char* kind : {"animation", "item", "texture", "avatar", "image", "poke", "smiley"})
        settings.push_back({std::string("assetloader.hosts.") + kind, {a.assets}});
    // The remote folders, one per kind of file below the asset host.
    for (const char* kind : {"Animation", "Avatar", "Face", "File", "Poke", "SceneImage", "Smiley", "Sound",
                             "Texture", "Visual"})
    {
        // The setting keeps the capitals and the folder loses them: "SceneImage" sets
        // PathSceneImage to a folder named sceneimage on the asset host.
        std::string folderName = kind;
        for (char& c : folderName) c = char(std::tolower(static_cast<unsigned char>(c)));
        settings.push_back({std::string("Path") + kind, {assets + folderName + "/"}});
    }
    for (const Setting& s : settings)
        if (!World_SetDesValues(text, s.path, s.values))
        {
            error = settingsFile + " has no setting " + s.path;
            return false;
        }
    std::string why;
    std::vector<uint8_t> binary = Pack_DesToBinary(std::vector<uint8_t>(text.begin(), text.end()), why);
    // An empty result is the sign of failure, with the reason in why.
    if (binary.empty())
    {
        error = settingsFile + ": " + why;
        return false;
    }
    // In the pack the settings go under the file's name with a "~" behind it. If no item has that
    // path, the build fails, as the pack would otherwise lack the new addresses.
    bool replaced = false;
    for (PackItem& item : items)
        if (item.path == settingsFile + "~")
        {
            item.bytes = std::move(binary);
            replaced = true;
        }
    if (!replaced)
    {
        error = settingsFile + " is not packed";
        return false;
    }
    const std::vector<uint8_t> bytes = Pack_Build(items, PackOptions());
    // Written beside the target and renamed at the end, so that a failed write does not damage a
    // data.big that is already there.
    const std::string output = folder + "/data.big", temporary = output + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Closed before the test because buffered bytes may fail to reach the disk only at this
        // point. The file also has to be closed before it is renamed.
        out.close();
        if (!out || bytes.empty())
        {
            std::remove(temporary.c_str());
            error = "cannot write " + temporary;
            return false;
        }
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0)
    {
        error = "cannot rename " + temporary;
        return false;
    }
    return true;
}
