/*
 * Type names for PropType, per-class property tables chained through base_ pointers, a
 * process-wide registry of classes layout files can name, and the clamped parsers and formatters
 * that property setters and getters use. Find, Cast and IsA walk from a class up through its
 * bases, so a derived entry shadows a base entry of the same name. The registry holds pointers
 * only, guarded by one mutex.
 */
#include "ui/PropertyTable.h"

#include <cctype>
#include <mutex>

#include "ui/ControlUI.h"

namespace zmt::ui {

std::string_view PropTypeName(PropType type) {
    switch (type) {
        case PropType::Int:
            return "integer";
        case PropType::Bool:
            return "boolean";
        case PropType::Text:
            return "text";
        case PropType::Rect:
            return "rectangle";
        case PropType::Size:
            return "size";
        case PropType::Color:
            return "colour";
        case PropType::Image:
            return "image";
        case PropType::AttrList:
            return "attribute list";
        case PropType::Choice:
            return "choice";
        case PropType::Other:
            return "other";
        case PropType::Accepted:
            return "accepted";
    }
    // Reached only for a value outside the listed enumerators.
    return "other";
}

ClassInfo::ClassInfo(std::string element, std::string className, const ClassInfo* base)
    : element_(std::move(element)), className_(std::move(className)), base_(base) {}

ClassInfo& ClassInfo::Add(PropertyInfo property) {
    // A second Add with the same name replaces the first in place, keeping its position.
    for (PropertyInfo& p : own_)
        if (p.name == property.name) {
            p = std::move(property);
            return *this;
        }
    own_.push_back(std::move(property));
    return *this;
}

ClassInfo& ClassInfo::Accept(std::initializer_list<const char*> names) {
    for (const char* n : names) {
        PropertyInfo p{n, PropType::Accepted, nullptr, nullptr, 0};
        // The setter takes any text and there is no getter, so the name is read and ignored.
        p.set = [](ControlUI&, std::string_view) { return true; };
        Add(std::move(p));
    }
    return *this;
}

const PropertyInfo* ClassInfo::Find(std::string_view name) const {
    for (const ClassInfo* c = this; c; c = c->base_)
        for (const PropertyInfo& p : c->own_)
            if (p.name == name) return &p;
    return nullptr;
}

std::vector<const PropertyInfo*> ClassInfo::AllProperties() const {
    std::vector<const PropertyInfo*> out;
    std::vector<const ClassInfo*> chain;
    // Output runs base first; the Find check keeps only the entry lookups resolve to. If the base
    // declares text and width and the class re-declares width, the list is the base's text, then
    // the class's width.
    for (const ClassInfo* c = this; c; c = c->base_) chain.push_back(c);
    // Base first, so that the list reads from the general to the particular.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const PropertyInfo& p : (*it)->own_)
            if (Find(p.name) == &p) out.push_back(&p);
    return out;
}

void* ClassInfo::Cast(ControlUI* control, std::string_view name) const {
    // The first interface with that name along the chain wins; nullptr when none matches.
    for (const ClassInfo* c = this; c; c = c->base_)
        for (const InterfaceEntry& e : c->interfaces_)
            if (e.name == name) return e.cast(control);
    return nullptr;
}

bool ClassInfo::IsA(const ClassInfo& other) const {
    // Compares addresses, so a class IsA itself and each of its bases.
    for (const ClassInfo* c = this; c; c = c->base_)
        if (c == &other) return true;
    return false;
}

namespace {

std::mutex g_registryMutex;  // protects Registry()
std::vector<const ClassInfo*>& Registry() {
    // Function-local static, built on the first call.
    static std::vector<const ClassInfo*> classes;
    return classes;
}

}  // namespace

void RegisterControlClass(const ClassInfo& info) {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    auto& r = Registry();
    // Stored by address, so info must outlive its use here; registering the same object twice
    // keeps one entry.
    if (std::find(r.begin(), r.end(), &info) == r.end()) r.push_back(&info);
}

std::vector<const ClassInfo*> ControlClasses() {
    RegisterBuiltinControlClasses();
    std::lock_guard<std::mutex> lock(g_registryMutex);
    // Returns a copy, so callers iterate without holding the lock.
    return Registry();
}

const ClassInfo* FindControlClass(std::string_view elementName) {
    // Matches element name or class text with case ignored; the first match in registration order
    // wins.
    for (const ClassInfo* info : ControlClasses())
        if (EqualsNoCase(elementName, info->Element()) ||
            EqualsNoCase(elementName, info->ClassName()))
            return info;
    return nullptr;
}

std::optional<int> ParseClampedInt(std::string_view text, int lo, int hi) {
    // Read as 64 bits so that an out-of-range number is clamped, not refused.
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    // Whitespace is trimmed from both ends, and one leading sign is allowed.
    std::string_view t = text.substr(b, e - b);
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    // No digits ("" or "+") or more than 30 characters fail.
    if (t.empty() || t.size() > 30) return std::nullopt;
    long long v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        // Once v reaches 2^40 further digits are skipped, which keeps v below 2^44 yet far above
        // any int bound, so the clamp still yields hi or lo. With lo -100000 and hi 100000, "
        // -999999999999 " gives -100000.
        if (v < (1LL << 40)) v = v * 10 + (c - '0');
    }
    if (negative) v = -v;
    return static_cast<int>(std::clamp<long long>(v, lo, hi));
}

std::optional<Rect> ParseClampedRect(std::string_view text, int lo, int hi) {
    int v[4];
    for (int i = 0; i < 4; ++i) {
        // The first three values end at a comma and the fourth takes the rest, so a fifth value
        // fails as a non-digit. " 1, 2,3 ,4" gives {1,2,3,4}.
        size_t comma = text.find(',');
        if (i < 3 && comma == std::string_view::npos) return std::nullopt;
        auto n = ParseClampedInt(i < 3 ? text.substr(0, comma) : text, lo, hi);
        if (!n) return std::nullopt;
        v[i] = *n;
        if (i < 3) text.remove_prefix(comma + 1);
    }
    return Rect{v[0], v[1], v[2], v[3]};
}

std::string FormatRect(const Rect& r) {
    // The same "l,t,r,b" text ParseClampedRect reads.
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

std::string FormatBool(bool b) {
    return b ? "true" : "false";
}

}  // namespace zmt::ui
