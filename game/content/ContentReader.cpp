/*
 * Turns the text of a content file into a checked JSON document and reads typed values out of it.
 * ReadContentFile loads the bytes and hands them to ParseContentText; the document then goes to
 * ContentReader objects, one per JSON object, which share one ContentFile for the label, the error
 * count and the deferred work. The value reads fetch their field through Take, directly or by way
 * of another read, and write the target only after their checks have passed. ReportUnread belongs
 * after the reads of an object, and RunFixups after the whole file is built.
 */
#include "game/content/ContentReader.h"

#include "platform/core/JsonDepth.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <cmath>
#include <fstream>
#include <limits>

namespace giants {

using nlohmann::json;

std::string Bounds::Describe() const {
    auto number = [](float v) {
        // Whole numbers as such ("100000", not "100000.000000").
        const double d = v;
        // The 1e15 limit keeps the cast well inside the range of long long. Other values take the
        // double form, so 0.5 prints as "0.500000".
        if (std::floor(d) == d && std::fabs(d) < 1e15) return std::to_string(static_cast<long long>(d));
        return std::to_string(d);
    };
    if (aboveMin) return "above " + number(min) + " and at most " + number(max);
    return "from " + number(min) + " to " + number(max);
}

ContentFile::ContentFile(std::string file) : file_(std::move(file)) {}

ContentFile::ContentFile(platform::World& world, std::string file, platform::SceneObject& root,
                         TemplateLookup templates)
    : world_(&world), file_(std::move(file)), root_(&root), templates_(templates) {}

void ContentFile::Error(std::string_view field, std::string_view message) {
    // Counted before the quiet test, so ErrorCount() is the same whether or not the lines are
    // logged.
    ++errors_;
    if (quiet_) return;
    std::string line = file_;
    line += ": ";
    line += field.empty() ? std::string_view("(root)") : field;
    line += ": ";
    line += message;
    platform::Log::Error(line);
}

void ContentFile::RunFixups() {
    // A fix-up may queue no further ones, but run by index in case one does.
    for (size_t i = 0; i < fixups_.size(); ++i) {
        // Moved out before it is called: a fix-up that calls Defer may make the vector reallocate,
        // which would destroy the function while it runs.
        auto fixup = std::move(fixups_[i]);
        fixup();
    }
    fixups_.clear();
}

namespace {

/// The size guard of every content file: true (with one error line) when `bytes` is beyond the cap.
bool LargerThanTheCap(const std::string& file, size_t bytes) {
    // A text of exactly the cap, 4194304 bytes, still passes; one byte more is refused.
    if (bytes <= kMaxContentBytes) return false;
    // This ContentFile exists only to format and log the line. The shift turns bytes into MiB:
    // 4194304 >> 20 is 4.
    ContentFile(file).Error("", "larger than " + std::to_string(kMaxContentBytes >> 20) + " MiB");
    return true;
}

} // namespace

std::optional<json> ParseContentText(const std::string& file, std::string_view text) {
    if (LargerThanTheCap(file, text.size())) return std::nullopt;
    ContentFile content(file);
    // Content files are shallow; one nested deeper than this is refused before parsing.
    if (platform::JsonNestsDeeperThan(text)) {
        content.Error("", "nested more than " + std::to_string(platform::kMaxJsonDepth) + " levels deep");
        return std::nullopt;
    }
    json doc;
    try {
        // parse throws on malformed text; the catch turns that into one error line, so callers
        // only have to test for nullopt.
        doc = json::parse(text);
    } catch (const json::exception& e) {
        content.Error("", std::string("not valid JSON: ") + e.what());
        return std::nullopt;
    }
    // A valid document may also be an array, a string or a number, but the readers look fields up
    // by key and need an object at the top.
    if (!doc.is_object()) {
        content.Error("", "expected a JSON object");
        return std::nullopt;
    }
    return doc;
}

std::optional<json> ReadContentFile(const std::string& file) {
    std::ifstream in(platform::Paths::AssetsDir() / file, std::ios::binary);
    if (!in) {
        ContentFile(file).Error("", "missing file");
        return std::nullopt;
    }
    // Read in pieces and stop one piece past the cap: a huge file is never read whole.
    std::string text;
    std::vector<char> piece(64 * 1024);
    // The last read usually comes up short and sets the fail state, so gcount() decides whether a
    // tail is left. A file of 100000 bytes gives 65536, then 34464, then 0, which ends the loop.
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
        text.append(piece.data(), static_cast<size_t>(in.gcount()));
        // Only stops the reading; the text is now over the cap, so ParseContentText refuses it and
        // logs the line.
        if (text.size() > kMaxContentBytes) break;
    }
    // Reaching the end also sets the fail bit, so only bad(), a real read error, counts as a
    // failure here.
    if (in.bad()) {
        ContentFile(file).Error("", "missing file");
        return std::nullopt;
    }
    return ParseContentText(file, text);
}

ContentReader::ContentReader(ContentFile& file, const json& object, std::string fieldPath, bool merging)
    : file_(&file), object_(&object), path_(std::move(fieldPath)), merging_(merging) {}

// Joins the reader's path and a key. With the path "Town", the key "Health" gives "Town.Health",
// "[1]" gives "Town[1]" and an empty key gives "Town" itself. At the top of a file the path is
// empty and the key stands alone.
std::string ContentReader::FieldName(std::string_view key) const {
    if (path_.empty()) return std::string(key);
    if (key.empty()) return path_;
    if (key.front() == '[') return path_ + std::string(key);
    return path_ + "." + std::string(key);
}

void ContentReader::Error(std::string_view key, std::string_view message) {
    file_->Error(FieldName(key), message);
}

bool ContentReader::Has(std::string_view key) const {
    return object_->is_object() && object_->find(key) != object_->end();
}

void ContentReader::Skip(std::string_view key) {
    read_.emplace(key);
}

// Marks the key as read even when it is absent or turns out to be of the wrong kind, so a bad
// field gets its own error line and not an "unknown field" line as well.
const json* ContentReader::Raw(std::string_view key) {
    read_.emplace(key);
    if (!object_->is_object()) return nullptr;
    auto it = object_->find(key);
    return it == object_->end() ? nullptr : &*it;
}

void ContentReader::SkipRest() {
    if (!object_->is_object()) return;
    for (auto it = object_->begin(); it != object_->end(); ++it)
        read_.emplace(it.key());
}

void ContentReader::ReportUnread() {
    if (!object_->is_object()) return;
    // emplace reports true only for a key that was not yet in the set, so this one step both finds
    // the unread fields and marks them.
    for (auto it = object_->begin(); it != object_->end(); ++it)
        if (read_.emplace(it.key()).second) Error(it.key(), "unknown field");
}

// The common gate of the value reads. Null means "do not touch the target": silently for an absent
// optional field, with an error line for a missing required one or a wrong kind. `expected`
// completes the message "expected ...".
const json* ContentReader::Take(std::string_view key, Need need, const char* expected,
                                bool (json::*isKind)() const noexcept) {
    const json* value = Raw(key);
    if (!value) {
        // While merging, the component already holds the template's values, so an entry needs to
        // name only the fields it changes.
        if (need == Need::Required && !merging_) Error(key, "missing (required)");
        return nullptr;
    }
    if (!(value->*isKind)()) {
        Error(key, std::string("expected ") + expected);
        return nullptr;
    }
    return value;
}

namespace {

/// A JSON number that fits a float and is finite.
bool FiniteNumber(const json& v, double* out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    // A finite double beyond a float's range would be read as an infinite position or colour.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        return false;
    *out = d;
    return true;
}

} // namespace

bool ContentReader::Float(std::string_view key, float& out, Need need) {
    const json* v = Take(key, need, "a number", &json::is_number);
    if (!v) return false;
    double d = 0.0;
    // Tighter than FiniteNumber, which allows up to the float maximum of about 3.4e38: a single
    // number of 3.2e38 is refused here but accepted as an array element.
    if (!FiniteNumber(*v, &d) || std::fabs(d) > 3.0e38) {
        Error(key, "expected a finite number");
        return false;
    }
    out = static_cast<float>(d);
    return true;
}

bool ContentReader::Float(std::string_view key, float& out, Bounds bounds, Need need) {
    // Reads into a copy, so a number that is valid but outside the bounds never reaches `out`. An
    // absent field returns before the bounds are tested, so the target's current value is not
    // checked.
    float v = out;
    if (!Float(key, v, need)) return false;
    if (!bounds.Contains(v)) {
        Error(key, "expected a number " + bounds.Describe());
        return false;
    }
    out = v;
    return true;
}

bool ContentReader::Int(std::string_view key, int& out, Need need) {
    const json* v = Take(key, need, "a whole number", &json::is_number);
    if (!v) return false;
    // Accepts a number written as 3.0 and refuses 3.5. Numbers stored as integers have no fraction
    // and skip this test.
    if (v->is_number_float()) {
        const double d = v->get<double>();
        if (!std::isfinite(d) || std::floor(d) != d) {
            Error(key, "expected a whole number");
            return false;
        }
    }
    // A double holds every 32-bit integer exactly, so the limits compare without rounding:
    // 2147483647 passes and 2147483648 does not. The test must come before the cast, which is
    // undefined for a value outside the range of int.
    const double d = v->get<double>();
    if (d < -2147483648.0 || d > 2147483647.0) {
        Error(key, "out of range for a whole number");
        return false;
    }
    out = static_cast<int>(d);
    return true;
}

bool ContentReader::Bool(std::string_view key, bool& out, Need need) {
    const json* v = Take(key, need, "true or false", &json::is_boolean);
    if (!v) return false;
    out = v->get<bool>();
    return true;
}

bool ContentReader::String(std::string_view key, std::string& out, Need need) {
    const json* v = Take(key, need, "a string", &json::is_string);
    if (!v) return false;
    out = v->get<std::string>();
    return true;
}

namespace {

/// Reads an array of `n` (or `n2`) finite numbers.
bool NumberArray(const json& v, size_t n, size_t n2, std::vector<float>* out) {
    // Callers with one fixed length pass it twice; Color passes 3 and 4. On failure `out` may hold
    // the first few elements, which is why callers give it a local vector.
    if (!v.is_array() || (v.size() != n && v.size() != n2)) return false;
    out->clear();
    for (const auto& e : v) {
        double d = 0.0;
        if (!FiniteNumber(e, &d)) return false;
        out->push_back(static_cast<float>(d));
    }
    return true;
}

} // namespace

bool ContentReader::Vec2(std::string_view key, platform::Vec2& out, Need need) {
    const json* v = Take(key, need, "[x, y]", &json::is_array);
    if (!v) return false;
    std::vector<float> f;
    if (!NumberArray(*v, 2, 2, &f)) {
        Error(key, "expected [x, y] with two numbers");
        return false;
    }
    out = {f[0], f[1]};
    return true;
}

bool ContentReader::Vec3(std::string_view key, platform::Vec3& out, Need need) {
    const json* v = Take(key, need, "[x, y, z]", &json::is_array);
    if (!v) return false;
    std::vector<float> f;
    if (!NumberArray(*v, 3, 3, &f)) {
        Error(key, "expected [x, y, z] with three numbers");
        return false;
    }
    out = {f[0], f[1], f[2]};
    return true;
}

bool ContentReader::Vec3(std::string_view key, platform::Vec3& out, Bounds bounds, Need need) {
    // All three components are tested on a copy, so one out of range leaves the whole vector as it
    // was.
    platform::Vec3 v = out;
    if (!Vec3(key, v, need)) return false;
    if (!bounds.Contains(v.x) || !bounds.Contains(v.y) || !bounds.Contains(v.z)) {
        Error(key, "expected each of [x, y, z] " + bounds.Describe());
        return false;
    }
    out = v;
    return true;
}

bool ContentReader::Color(std::string_view key, platform::Vec4& out, Need need) {
    const json* v = Take(key, need, "[r, g, b, a]", &json::is_array);
    if (!v) return false;
    std::vector<float> f;
    if (!NumberArray(*v, 3, 4, &f)) {
        Error(key, "expected [r, g, b] or [r, g, b, a] with numbers");
        return false;
    }
    // Three numbers mean opaque: [1, 0, 0] is stored as (1, 0, 0, 1). The alpha the target had
    // before is not kept.
    out = {f[0], f[1], f[2], f.size() == 4 ? f[3] : 1.0f};
    return true;
}

bool ContentReader::Color(std::string_view key, platform::Color& out, Need need) {
    platform::Vec4 c{out.r, out.g, out.b, out.a};
    if (!Color(key, c, need)) return false;
    out = {c.x, c.y, c.z, c.w};
    return true;
}

bool ContentReader::Euler(std::string_view key, platform::Quat& out, Need need) {
    // The angles start at zero and not at the target's rotation, so the three numbers replace it
    // whole. When the read fails, `out` is not written.
    platform::Vec3 e{0.0f};
    if (!Vec3(key, e, need)) return false;
    out = platform::EulerToQuat(e);
    return true;
}

bool ContentReader::Floats(std::string_view key, std::vector<float>& out, Need need) {
    const json* v = Take(key, need, "an array of numbers", &json::is_array);
    if (!v) return false;
    // Collected in a local list and moved at the end, so one bad element leaves the target's old
    // list complete.
    std::vector<float> f;
    for (size_t i = 0; i < v->size(); ++i) {
        double d = 0.0;
        if (!FiniteNumber((*v)[i], &d)) {
            // The index is made part of the key, so the line names the element, such as
            // "Town.Sizes[2]".
            Error(std::string(key) + "[" + std::to_string(i) + "]", "expected a finite number");
            return false;
        }
        f.push_back(static_cast<float>(d));
    }
    out = std::move(f);
    return true;
}

bool ContentReader::Ints(std::string_view key, std::vector<int>& out, Need need) {
    const json* v = Take(key, need, "an array of whole numbers", &json::is_array);
    if (!v) return false;
    std::vector<int> f;
    for (size_t i = 0; i < v->size(); ++i) {
        const json& e = (*v)[i];
        // Stricter than Int: 3.0 is stored as a float and refused here, while Int would take it.
        if (!e.is_number_integer()) {
            Error(std::string(key) + "[" + std::to_string(i) + "]", "expected a whole number");
            return false;
        }
        // Read wide: get<int>() would wrap a number beyond 32 bits into another one.
        const double d = e.get<double>();
        if (d < -2147483648.0 || d > 2147483647.0) {
            Error(std::string(key) + "[" + std::to_string(i) + "]", "out of range for a whole number");
            return false;
        }
        f.push_back(static_cast<int>(e.get<long long>()));
    }
    out = std::move(f);
    return true;
}

bool ContentReader::Strings(std::string_view key, std::vector<std::string>& out, Need need) {
    const json* v = Take(key, need, "an array of strings", &json::is_array);
    if (!v) return false;
    std::vector<std::string> f;
    for (size_t i = 0; i < v->size(); ++i) {
        if (!(*v)[i].is_string()) {
            Error(std::string(key) + "[" + std::to_string(i) + "]", "expected a string");
            return false;
        }
        f.push_back((*v)[i].get<std::string>());
    }
    out = std::move(f);
    return true;
}

platform::SceneObject* ContentReader::ResolvePath(ContentFile& file, const std::string& path,
                                                  const std::string& field) {
    // Tested before the root, because a template name does not depend on this file's objects. In a
    // file of plain records Template() gives null, so the path still ends in an error line.
    if (!path.empty() && path.front() == '@') {
        platform::SceneObject* t = file.Template(std::string_view(path).substr(1));
        if (!t) file.Error(field, "no template \"" + path.substr(1) + "\"");
        return t;
    }
    if (!file.Root()) {
        file.Error(field, "\"" + path + "\": this file has no objects to refer to");
        return nullptr;
    }
    if (path.empty()) return file.Root();
    platform::SceneObject* o = file.Root()->Find(path);
    if (!o) file.Error(field, "no object \"" + path + "\" in this file");
    return o;
}

bool ContentReader::Object(std::string_view key, platform::ObjectRef& out, Need need) {
    std::string path;
    // Must return here when the field is absent: `path` would still be empty, and an empty path
    // names the file's root.
    if (!String(key, path, need)) return false;
    platform::SceneObject* o = ResolvePath(*file_, path, FieldName(key));
    if (!o) return false;
    out = o;
    return true;
}

bool ContentReader::Objects(std::string_view key, std::vector<platform::ObjectRef>& out, Need need) {
    std::vector<std::string> paths;
    if (!Strings(key, paths, need)) return false;
    std::vector<platform::ObjectRef> found;
    for (size_t i = 0; i < paths.size(); ++i) {
        platform::SceneObject* o =
            ResolvePath(*file_, paths[i], FieldName(key) + "[" + std::to_string(i) + "]");
        found.emplace_back(o); // a missing entry stays empty, so the others keep their index
    }
    out = std::move(found);
    return true;
}

bool ContentReader::Record(std::string_view key, const std::function<void(ContentReader&)>& fill, Need need) {
    const json* v = Take(key, need, "an object", &json::is_object);
    if (!v) return false;
    // The nested reader keeps its own set of read keys but shares the file, so its errors carry
    // the full path and add to the same count. It inherits `merging_`, so required fields stay
    // optional inside a merged component.
    ContentReader sub(*file_, *v, FieldName(key), merging_);
    fill(sub);
    sub.ReportUnread();
    return true;
}

bool ContentReader::Each(std::string_view key, const std::function<void(ContentReader&)>& fill, Need need) {
    const json* array = Take(key, need, "an array of objects", &json::is_array);
    if (!array) return false;
    for (size_t i = 0; i < array->size(); ++i) {
        const std::string f = FieldName(key) + "[" + std::to_string(i) + "]";
        if (!(*array)[i].is_object()) {
            // Goes to the file directly because `f` is already a full path; this reader's Error
            // would put the path in front again.
            file_->Error(f, "expected an object");
            continue;
        }
        ContentReader sub(*file_, (*array)[i], f, merging_);
        fill(sub);
        sub.ReportUnread();
    }
    // True means that the array was present, even when it was empty or some elements were refused.
    return true;
}

} // namespace giants
