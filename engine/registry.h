#pragma once
// The class registry: every component class declares its fields and bindable methods once,
// in a static Reflect function. The scene loader, event bindings and the automation runner
// all read these declarations; nothing else knows a class by its name.
//
//     class MainMenu : public rp::Component {
//     public:
//         static void Reflect(rp::ClassBuilder<MainMenu>& c) {
//             c.field("Loading", &MainMenu::Loading).method("Play", &MainMenu::Play);
//         }
//         ...
//     };
//     RP_COMPONENT(MainMenu)   // in main_menu.cpp
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ref.h"

namespace rp {

class GameObject;
struct TemplateDef;

// A sound clip named in a scene file; the audio system resolves the name.
struct AudioClipRef {
    std::string name;
    bool empty() const { return name.empty(); }
};
// A texture named in a scene file; the renderer resolves the name.
struct TextureRef {
    std::string name;
    bool empty() const { return name.empty(); }
};
// A stored object definition that can be copied into the scene (see Instantiate in engine.h).
// Its own placement can be moved: copies made without a placement start there.
struct TemplateRef {
    std::shared_ptr<TemplateDef> def;
    explicit operator bool() const { return def != nullptr; }
    Vec3 position() const;
    void setPosition(Vec3 p);
};

struct MethodInfo;

// A list of callbacks without arguments, bound in the scene or added by code, invoked in order.
class EventList {
public:
    struct Binding {
        Ref<Component> target;
        const MethodInfo* method = nullptr;
        std::optional<std::string> arg;
    };
    void Invoke();
    int AddListener(std::function<void()> fn);
    void RemoveListener(int id);
    void addBinding(Binding b);
    void removeBindingsTo(const Component* target);
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        int id = 0;
        std::optional<Binding> binding;
        std::function<void()> fn;
    };
    std::vector<Entry> entries_;
    int nextId_ = 1;
};

enum class FieldKind {
    Int, Float, Bool, String, Vec2, Vec3, Vec4, Object, Component, Clip, Texture, Template, Events,
    Record, List
};

struct FieldType {
    FieldKind kind;
    const std::type_info* refType = nullptr;  // Component: the class; Record: the record type
    const FieldType* elem = nullptr;          // List: the element type
    size_t (*size)(const void*) = nullptr;    // List operations on the std::vector
    void (*resize)(void*, size_t) = nullptr;
    void* (*at)(void*, size_t) = nullptr;
    // Object and Component references: whether a component is of the referenced class,
    // storing a target (GameObject* or Component*) into the field, and reading it back.
    bool (*accepts)(Component*) = nullptr;
    void (*assign)(void* field, void* target) = nullptr;
    void* (*read)(const void* field) = nullptr;
    std::string describe() const;
};

struct FieldInfo {
    std::string name;
    const FieldType* type = nullptr;
    bool sceneField = true;  // false: run-time state, readable and settable by tools only
    bool isStatic = false;
    std::function<void*(void*)> access;  // from the owner (the class or record) to the field
};

struct RecordInfo {
    std::string name;
    std::vector<FieldInfo> fields;
    const FieldInfo* findField(std::string_view n) const;
};

enum class ArgKind { None, Int, Float, Bool, String };

struct MethodInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    // Returns an empty string on success, otherwise why the argument was refused.
    std::function<std::string(Component&, const std::optional<std::string>&)> invoke;
    // Why invoke would refuse an int, float or bool argument ("'x' is not an int"), checked
    // without calling anything; empty when it would take it, and for other methods.
    std::string checkArg(const std::optional<std::string>& a) const;
};

struct ClassInfo {
    std::string name;
    const std::type_info* type = nullptr;
    int index = -1;  // dense, in order of registration: see componentAs in component.h
    unsigned moments = 0;
    std::function<std::unique_ptr<Component>()> create;
    std::function<void*(Component*)> self;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    const FieldInfo* findField(std::string_view n) const;
    const MethodInfo* findMethod(std::string_view n) const;
};

// Look-ups.
const ClassInfo* findClass(std::string_view name);
const ClassInfo* classInfoFor(const std::type_info& t);
const RecordInfo* findRecord(const std::type_info& t);
std::vector<const ClassInfo*> allClasses();

// ---- field types -----------------------------------------------------------------------

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {
    using Elem = T;
};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};

template <class T>
const FieldType* fieldTypeOf();

template <class T>
const FieldType* makeFieldType() {
    if constexpr (std::is_same_v<T, int>) {
        static const FieldType t{FieldKind::Int};
        return &t;
    } else if constexpr (std::is_same_v<T, float>) {
        static const FieldType t{FieldKind::Float};
        return &t;
    } else if constexpr (std::is_same_v<T, bool>) {
        static const FieldType t{FieldKind::Bool};
        return &t;
    } else if constexpr (std::is_same_v<T, std::string>) {
        static const FieldType t{FieldKind::String};
        return &t;
    } else if constexpr (std::is_same_v<T, Vec2>) {
        static const FieldType t{FieldKind::Vec2};
        return &t;
    } else if constexpr (std::is_same_v<T, Vec3>) {
        static const FieldType t{FieldKind::Vec3};
        return &t;
    } else if constexpr (std::is_same_v<T, Vec4>) {
        static const FieldType t{FieldKind::Vec4};
        return &t;
    } else if constexpr (std::is_same_v<T, AudioClipRef>) {
        static const FieldType t{FieldKind::Clip};
        return &t;
    } else if constexpr (std::is_same_v<T, TextureRef>) {
        static const FieldType t{FieldKind::Texture};
        return &t;
    } else if constexpr (std::is_same_v<T, TemplateRef>) {
        static const FieldType t{FieldKind::Template};
        return &t;
    } else if constexpr (std::is_same_v<T, EventList>) {
        static const FieldType t{FieldKind::Events};
        return &t;
    } else if constexpr (std::is_same_v<T, Ref<GameObject>>) {
        static const FieldType t{FieldKind::Object, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 [](void* f, void* target) { *static_cast<T*>(f) = static_cast<GameObject*>(target); },
                                 [](const void* f) -> void* { return static_cast<const T*>(f)->get(); }};
        return &t;
    } else if constexpr (IsRef<T>::value) {
        using Target = typename IsRef<T>::Target;
        static_assert(std::is_base_of_v<Component, Target>, "Ref fields point at objects or components");
        static const FieldType t{FieldKind::Component, &typeid(Target), nullptr, nullptr, nullptr, nullptr,
                                 [](Component* c) { return dynamic_cast<Target*>(c) != nullptr; },
                                 [](void* f, void* target) {
                                     *static_cast<T*>(f) = dynamic_cast<Target*>(static_cast<Component*>(target));
                                 },
                                 [](const void* f) -> void* {
                                     return static_cast<Component*>(static_cast<const T*>(f)->get());
                                 }};
        return &t;
    } else if constexpr (IsVector<T>::value) {
        using E = typename IsVector<T>::Elem;
        static const FieldType t{
            FieldKind::List, nullptr, fieldTypeOf<E>(),
            [](const void* v) { return static_cast<const T*>(v)->size(); },
            [](void* v, size_t n) { static_cast<T*>(v)->resize(n); },
            [](void* v, size_t i) -> void* { return &(*static_cast<T*>(v))[i]; }};
        return &t;
    } else {
        static_assert(std::is_class_v<T>, "unsupported field type");
        // A record: its fields are declared with RP_RECORD.
        static const FieldType t{FieldKind::Record, &typeid(T)};
        return &t;
    }
}

template <class T>
const FieldType* fieldTypeOf() {
    return makeFieldType<T>();
}

// ---- builders ----------------------------------------------------------------------------

template <class T, class Base, class R, class... A>
MethodInfo makeMethodImpl(std::string name, R (Base::*fn)(A...));

template <class Owner>
class FieldListBuilder {
public:
    explicit FieldListBuilder(std::vector<FieldInfo>& out) : out_(out) {}
    // A field the scene file may set (and tools may read and set).
    template <class M, class Base>
    FieldListBuilder& field(std::string name, M Base::*member) {
        add(std::move(name), member, true);
        return *this;
    }
    // Run-time state that the scene file may not set; tools may read and set it.
    template <class M, class Base>
    FieldListBuilder& state(std::string name, M Base::*member) {
        add(std::move(name), member, false);
        return *this;
    }
    // A static field of the class (tools read and set it; never from a scene).
    template <class M>
    FieldListBuilder& staticField(std::string name, M* variable) {
        FieldInfo f;
        f.name = std::move(name);
        f.type = fieldTypeOf<M>();
        f.sceneField = false;
        f.isStatic = true;
        f.access = [variable](void*) -> void* { return variable; };
        out_.push_back(std::move(f));
        return *this;
    }

private:
    template <class M, class Base>
    void add(std::string name, M Base::*member, bool scene) {
        static_assert(std::is_base_of_v<Base, Owner> || std::is_same_v<Base, Owner>);
        FieldInfo f;
        f.name = std::move(name);
        f.type = fieldTypeOf<M>();
        f.sceneField = scene;
        f.access = [member](void* o) -> void* { return &(static_cast<Owner*>(o)->*member); };
        out_.push_back(std::move(f));
    }
    std::vector<FieldInfo>& out_;
};

template <class T>
class ClassBuilder : public FieldListBuilder<T> {
public:
    explicit ClassBuilder(ClassInfo& info) : FieldListBuilder<T>(info.fields), info_(info) {}
    template <class M, class Base>
    ClassBuilder& field(std::string name, M Base::*member) {
        FieldListBuilder<T>::field(std::move(name), member);
        return *this;
    }
    template <class M, class Base>
    ClassBuilder& state(std::string name, M Base::*member) {
        FieldListBuilder<T>::state(std::move(name), member);
        return *this;
    }
    template <class M>
    ClassBuilder& staticField(std::string name, M* variable) {
        FieldListBuilder<T>::staticField(std::move(name), variable);
        return *this;
    }
    // A method that scene bindings and the automation can call by name. It takes no
    // argument or one int, float, bool or string; a result is ignored.
    template <class Base, class R, class... A>
    ClassBuilder& method(std::string name, R (Base::*fn)(A...)) {
        info_.methods.push_back(makeMethodImpl<T>(std::move(name), fn));
        return *this;
    }

private:
    ClassInfo& info_;
};

template <class R>
class RecordBuilder : public FieldListBuilder<R> {
public:
    explicit RecordBuilder(RecordInfo& info) : FieldListBuilder<R>(info.fields) {}
};

// ---- method wrapping ---------------------------------------------------------------------

std::string parseIntArg(const std::optional<std::string>& a, int& out);
std::string parseFloatArg(const std::optional<std::string>& a, float& out);
std::string parseBoolArg(const std::optional<std::string>& a, bool& out);

template <class T, class Base, class R, class... A>
MethodInfo makeMethodImpl(std::string name, R (Base::*fn)(A...)) {
    static_assert(sizeof...(A) <= 1, "bindable methods take at most one argument");
    MethodInfo m;
    m.name = std::move(name);
    if constexpr (sizeof...(A) == 0) {
        m.arg = ArgKind::None;
        m.invoke = [fn](Component& c, const std::optional<std::string>&) -> std::string {
            (static_cast<T&>(c).*fn)();
            return {};
        };
    } else {
        using Arg = std::remove_cvref_t<std::tuple_element_t<0, std::tuple<A...>>>;
        if constexpr (std::is_same_v<Arg, int>) {
            m.arg = ArgKind::Int;
            m.invoke = [fn](Component& c, const std::optional<std::string>& a) -> std::string {
                int v = 0;
                if (auto e = parseIntArg(a, v); !e.empty()) return e;
                (static_cast<T&>(c).*fn)(v);
                return {};
            };
        } else if constexpr (std::is_same_v<Arg, float>) {
            m.arg = ArgKind::Float;
            m.invoke = [fn](Component& c, const std::optional<std::string>& a) -> std::string {
                float v = 0;
                if (auto e = parseFloatArg(a, v); !e.empty()) return e;
                (static_cast<T&>(c).*fn)(v);
                return {};
            };
        } else if constexpr (std::is_same_v<Arg, bool>) {
            m.arg = ArgKind::Bool;
            m.invoke = [fn](Component& c, const std::optional<std::string>& a) -> std::string {
                bool v = false;
                if (auto e = parseBoolArg(a, v); !e.empty()) return e;
                (static_cast<T&>(c).*fn)(v);
                return {};
            };
        } else {
            static_assert(std::is_same_v<Arg, std::string>, "argument must be int, float, bool or string");
            m.arg = ArgKind::String;
            m.invoke = [fn](Component& c, const std::optional<std::string>& a) -> std::string {
                (static_cast<T&>(c).*fn)(a.value_or(std::string()));
                return {};
            };
        }
    }
    return m;
}

// ---- registration ------------------------------------------------------------------------

template <class T>
unsigned momentsOf() {
    unsigned m = 0;
    if (!std::is_same_v<decltype(&T::Start), void (Component::*)()>) m |= kMomentStart;
    if (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= kMomentUpdate;
    if (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= kMomentLateUpdate;
    if (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) m |= kMomentFixedUpdate;
    if (!std::is_same_v<decltype(&T::OnGUI), void (Component::*)()>) m |= kMomentGUI;
    if (!std::is_same_v<decltype(&T::OnTriggerEnter), void (Component::*)(GameObject&)>) m |= kMomentTrigger;
    if (!std::is_same_v<decltype(&T::OnCollisionEnter), void (Component::*)(const Collision&)>)
        m |= kMomentCollision;
    return m;
}

void registerClass(std::unique_ptr<ClassInfo> info);
void registerRecord(const std::type_info& t, std::unique_ptr<RecordInfo> info);

template <class T>
bool registerComponentClass(const char* name) {
    auto info = std::make_unique<ClassInfo>();
    info->name = name;
    info->type = &typeid(T);
    info->moments = momentsOf<T>();
    info->create = [] { return std::unique_ptr<Component>(new T()); };
    info->self = [](Component* c) -> void* { return static_cast<T*>(c); };
    ClassBuilder<T> b(*info);
    T::Reflect(b);
    registerClass(std::move(info));
    return true;
}

template <class R>
bool registerRecordType(const char* name, void (*reflect)(RecordBuilder<R>&)) {
    auto info = std::make_unique<RecordInfo>();
    info->name = name;
    RecordBuilder<R> b(*info);
    reflect(b);
    registerRecord(typeid(R), std::move(info));
    return true;
}

}  // namespace rp

#define RP_CONCAT_INNER(a, b) a##b
#define RP_CONCAT(a, b) RP_CONCAT_INNER(a, b)
// Registers a component class under its own name; put it in the class's .cpp file.
#define RP_COMPONENT(T) \
    [[maybe_unused]] static const bool RP_CONCAT(rpRegistered_, T) = ::rp::registerComponentClass<T>(#T);
// Registers a plain record type (a list entry with fields), given a Reflect function.
#define RP_RECORD(T, reflectFn) \
    [[maybe_unused]] static const bool RP_CONCAT(rpRecord_, T) = ::rp::registerRecordType<T>(#T, reflectFn);
