#pragma once
// The property table: every control class describes itself once — its element name in
// layout files, its class text (GetClass), the interface names it answers (GetInterface)
// and its attributes (name, value type, setter, getter). The layout builder sets
// attributes through it, the tree dump of zmt-ui-preview and of the automation interface
// reads state from it, and a test checks docs/ui-layout.md against it.
//
// A new control class registers like this:
//
//   class GaugeUI : public ui::ControlUI {
//       ZMT_UI_DECLARE_CLASS(GaugeUI)
//     public:
//       void SetLevel(int level);
//       int GetLevel() const;
//   };
//
//   ZMT_UI_DEFINE_CLASS(GaugeUI) {
//       return ui::ClassInfo::Make<GaugeUI, ui::ControlUI>("Gauge", "GaugeUI")
//           .Interface<GaugeUI>("Gauge")
//           .Int("level", &GaugeUI::SetLevel, &GaugeUI::GetLevel, 0, 100);
//   }
//
// and, when layout files may name it, ui::RegisterControlClass(GaugeUI::StaticClassInfo())
// once at start-up (or the window's control factory creates it).

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Geometry.h"
#include "ui/ImageAttr.h"

namespace zmt::ui {

class ControlUI;

// Value types of attributes, as the layout language names them.
enum class PropType {
    Int,       // "integer"
    Bool,      // "boolean"
    Text,      // "text"
    Rect,      // "rectangle" (l,t,r,b)
    Size,      // "size" (w,h)
    Color,     // "colour"
    Image,     // "image"
    AttrList,  // "attribute list"
    Choice,    // one of a few words
    Other,     // a syntax of its own (documented with the attribute)
    Accepted,  // read and ignored: a look this library draws otherwise
};
std::string_view PropTypeName(PropType type);

// Flags of a property.
inline constexpr unsigned kPropInTree = 1;  // shown as state in tree dumps (--dump, automation)

// Range every integer attribute of the layout geometry is clamped into when read: large
// enough for any screen and any scrolling content, small enough that sums over many
// controls stay far from overflow.
inline constexpr int kMaxLayoutValue = 100000;

struct PropertyInfo {
    std::string name;
    PropType type = PropType::Other;
    // Applies a text value; false when the text cannot be read (the control keeps its
    // previous value). Null for state that can only be read.
    std::function<bool(ControlUI&, std::string_view)> set;
    // The current value as text; null when the property cannot be read back.
    std::function<std::string(ControlUI&)> get;
    unsigned flags = 0;
};

class ClassInfo {
  public:
    // `element`: the element name in layout files (the class text without "UI");
    // `className`: what GetClass answers. `base`: the class's base in the table.
    ClassInfo(std::string element, std::string className, const ClassInfo* base);

    template <class C, class Base>
    static ClassInfo Make(std::string element, std::string className);

    const std::string& Element() const { return element_; }
    const std::string& ClassName() const { return className_; }
    const ClassInfo* Base() const { return base_; }
    // Properties declared by this class itself, in registration order.
    const std::vector<PropertyInfo>& OwnProperties() const { return own_; }
    // The property `name` of this class or the nearest base that has it; nullptr when none.
    const PropertyInfo* Find(std::string_view name) const;
    // Every property this class has (own ones override a base's of the same name).
    std::vector<const PropertyInfo*> AllProperties() const;
    // `control` as the interface `name`, searching this class and its bases.
    void* Cast(ControlUI* control, std::string_view name) const;
    bool IsA(const ClassInfo& other) const;
    // Creates a control of this class; nullptr for classes layout files cannot name.
    std::unique_ptr<ControlUI> Create() const { return create_ ? create_() : nullptr; }

    // --- registration -----------------------------------------------------------------
    // The interface `name`, answered with `control` seen as an `I`.
    template <class C, class I = C>
    ClassInfo& Interface(std::string name) {
        interfaces_.push_back({std::move(name), [](ControlUI* c) -> void* {
                                   return static_cast<I*>(static_cast<C*>(c));
                               }});
        return *this;
    }
    ClassInfo& Add(PropertyInfo property);

    template <class C, class S, class G>
    ClassInfo& Int(std::string name, S setter, G getter, int lo = -kMaxLayoutValue,
                   int hi = kMaxLayoutValue, unsigned flags = 0);
    template <class C, class S, class G>
    ClassInfo& Bool(std::string name, S setter, G getter, unsigned flags = 0);
    template <class C, class S, class G>
    ClassInfo& Text(std::string name, S setter, G getter, unsigned flags = 0);
    template <class C, class S, class G>
    ClassInfo& ColorProp(std::string name, S setter, G getter);
    template <class C, class S, class G>
    ClassInfo& RectProp(std::string name, S setter, G getter, int lo = -kMaxLayoutValue,
                        int hi = kMaxLayoutValue);
    template <class C, class S, class G>
    ClassInfo& SizeProp(std::string name, S setter, G getter, int lo = -kMaxLayoutValue,
                        int hi = kMaxLayoutValue);
    template <class C, class S>
    ClassInfo& ImageProp(std::string name, S setter);
    // A property with a setter (and getter) of its own: fn(C&, value) -> bool.
    template <class C, class F>
    ClassInfo& Custom(std::string name, PropType type, F setter,
                      std::function<std::string(C&)> getter = nullptr, unsigned flags = 0);
    // Read-only state shown in tree dumps.
    template <class C>
    ClassInfo& State(std::string name, PropType type, std::function<std::string(C&)> getter);
    // Names read and ignored.
    ClassInfo& Accept(std::initializer_list<const char*> names);

  private:
    struct InterfaceEntry {
        std::string name;
        void* (*cast)(ControlUI*);
    };
    std::string element_;
    std::string className_;
    const ClassInfo* base_;
    std::vector<InterfaceEntry> interfaces_;
    std::vector<PropertyInfo> own_;
    std::function<std::unique_ptr<ControlUI>()> create_;
};

// Classes layout files can name: the library's own, and whatever the program registers.
// Lookup by element name or class text, case ignored.
void RegisterControlClass(const ClassInfo& info);
// Registers the library's own classes (done on first use of the lookups below).
void RegisterBuiltinControlClasses();
const ClassInfo* FindControlClass(std::string_view elementName);
std::vector<const ClassInfo*> ControlClasses();

// Integer and list parsing with clamping, for setters written by hand.
std::optional<int> ParseClampedInt(std::string_view text, int lo, int hi);
std::optional<Rect> ParseClampedRect(std::string_view text, int lo, int hi);
std::string FormatRect(const Rect& r);
std::string FormatBool(bool b);

// --- templates ------------------------------------------------------------------------

template <class C, class Base>
ClassInfo ClassInfo::Make(std::string element, std::string className) {
    const ClassInfo* base = nullptr;
    if constexpr (!std::is_same_v<C, Base>) base = &Base::StaticClassInfo();
    ClassInfo info(std::move(element), std::move(className), base);
    if constexpr (std::is_default_constructible_v<C> && !std::is_abstract_v<C>)
        info.create_ = [] { return std::unique_ptr<ControlUI>(std::make_unique<C>()); };
    return info;
}

template <class C, class S, class G>
ClassInfo& ClassInfo::Int(std::string name, S setter, G getter, int lo, int hi, unsigned flags) {
    PropertyInfo p{std::move(name), PropType::Int, nullptr, nullptr, flags};
    p.set = [setter, lo, hi](ControlUI& c, std::string_view v) {
        auto n = ParseClampedInt(v, lo, hi);
        if (!n) return false;
        (static_cast<C&>(c).*setter)(*n);
        return true;
    };
    if constexpr (!std::is_same_v<G, std::nullptr_t>)
        p.get = [getter](ControlUI& c) {
            return std::to_string(static_cast<long long>((static_cast<C&>(c).*getter)()));
        };
    return Add(std::move(p));
}

template <class C, class S, class G>
ClassInfo& ClassInfo::Bool(std::string name, S setter, G getter, unsigned flags) {
    PropertyInfo p{std::move(name), PropType::Bool, nullptr, nullptr, flags};
    p.set = [setter](ControlUI& c, std::string_view v) {
        auto b = ParseBool(v);
        if (!b) return false;
        (static_cast<C&>(c).*setter)(*b);
        return true;
    };
    if constexpr (!std::is_same_v<G, std::nullptr_t>)
        p.get = [getter](ControlUI& c) { return FormatBool((static_cast<C&>(c).*getter)()); };
    return Add(std::move(p));
}

template <class C, class S, class G>
ClassInfo& ClassInfo::Text(std::string name, S setter, G getter, unsigned flags) {
    PropertyInfo p{std::move(name), PropType::Text, nullptr, nullptr, flags};
    p.set = [setter](ControlUI& c, std::string_view v) {
        (static_cast<C&>(c).*setter)(std::string(v));
        return true;
    };
    if constexpr (!std::is_same_v<G, std::nullptr_t>)
        p.get = [getter](ControlUI& c) { return std::string((static_cast<C&>(c).*getter)()); };
    return Add(std::move(p));
}

template <class C, class S, class G>
ClassInfo& ClassInfo::ColorProp(std::string name, S setter, G getter) {
    PropertyInfo p{std::move(name), PropType::Color, nullptr, nullptr, 0};
    p.set = [setter](ControlUI& c, std::string_view v) {
        auto col = ParseColor(v);
        if (!col) return false;
        (static_cast<C&>(c).*setter)(*col);
        return true;
    };
    if constexpr (!std::is_same_v<G, std::nullptr_t>)
        p.get = [getter](ControlUI& c) { return FormatColor((static_cast<C&>(c).*getter)()); };
    return Add(std::move(p));
}

template <class C, class S, class G>
ClassInfo& ClassInfo::RectProp(std::string name, S setter, G getter, int lo, int hi) {
    PropertyInfo p{std::move(name), PropType::Rect, nullptr, nullptr, 0};
    p.set = [setter, lo, hi](ControlUI& c, std::string_view v) {
        auto r = ParseClampedRect(v, lo, hi);
        if (!r) return false;
        (static_cast<C&>(c).*setter)(*r);
        return true;
    };
    if constexpr (!std::is_same_v<G, std::nullptr_t>)
        p.get = [getter](ControlUI& c) { return FormatRect((static_cast<C&>(c).*getter)()); };
    return Add(std::move(p));
}

template <class C, class S, class G>
ClassInfo& ClassInfo::SizeProp(std::string name, S setter, G getter, int lo, int hi) {
    PropertyInfo p{std::move(name), PropType::Size, nullptr, nullptr, 0};
    p.set = [setter, lo, hi](ControlUI& c, std::string_view v) {
        auto s = ParseSize(v);
        if (!s) return false;
        (static_cast<C&>(c).*setter)(Size{std::clamp(s->cx, lo, hi), std::clamp(s->cy, lo, hi)});
        return true;
    };
    if constexpr (!std::is_same_v<G, std::nullptr_t>)
        p.get = [getter](ControlUI& c) {
            ui::Size s = (static_cast<C&>(c).*getter)();
            return std::to_string(s.cx) + "," + std::to_string(s.cy);
        };
    return Add(std::move(p));
}

template <class C, class S>
ClassInfo& ClassInfo::ImageProp(std::string name, S setter) {
    PropertyInfo p{std::move(name), PropType::Image, nullptr, nullptr, 0};
    p.set = [setter](ControlUI& c, std::string_view v) {
        if (!ParseImageAttr(v)) return false;
        (static_cast<C&>(c).*setter)(v);
        return true;
    };
    return Add(std::move(p));
}

template <class C, class F>
ClassInfo& ClassInfo::Custom(std::string name, PropType type, F setter,
                             std::function<std::string(C&)> getter, unsigned flags) {
    PropertyInfo p{std::move(name), type, nullptr, nullptr, flags};
    p.set = [setter](ControlUI& c, std::string_view v) -> bool {
        return setter(static_cast<C&>(c), v);
    };
    if (getter) p.get = [getter](ControlUI& c) { return getter(static_cast<C&>(c)); };
    return Add(std::move(p));
}

template <class C>
ClassInfo& ClassInfo::State(std::string name, PropType type,
                            std::function<std::string(C&)> getter) {
    PropertyInfo p{std::move(name), type, nullptr, nullptr, kPropInTree};
    p.get = [getter](ControlUI& c) { return getter(static_cast<C&>(c)); };
    return Add(std::move(p));
}

}  // namespace zmt::ui

// In the class body: declares the class's entry of the property table.
#define ZMT_UI_DECLARE_CLASS(Class)                            \
  public:                                                      \
    static const ::zmt::ui::ClassInfo& StaticClassInfo();      \
    const ::zmt::ui::ClassInfo& GetClassInfo() const override; \
                                                               \
  private:                                                     \
    static ::zmt::ui::ClassInfo BuildClassInfo();

// In the source file, followed by the body of BuildClassInfo (answering the ClassInfo).
#define ZMT_UI_DEFINE_CLASS(Class)                                 \
    const ::zmt::ui::ClassInfo& Class::StaticClassInfo() {         \
        static const ::zmt::ui::ClassInfo info = BuildClassInfo(); \
        return info;                                               \
    }                                                              \
    const ::zmt::ui::ClassInfo& Class::GetClassInfo() const {      \
        return StaticClassInfo();                                  \
    }                                                              \
    ::zmt::ui::ClassInfo Class::BuildClassInfo()
