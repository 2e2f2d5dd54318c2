#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/engine/component.hpp"
#include "platform/engine/handle.hpp"
#include "platform/engine/transform.hpp"

namespace sortie::engine {

class Engine;

namespace detail {
std::string demangled_type_name(const std::type_info& type);

template <class T>
std::string_view component_type_name() {
    if constexpr (requires { T::kTypeName; }) {
        return T::kTypeName;
    } else {
        static const std::string name = demangled_type_name(typeid(T));
        return name;
    }
}

template <class T>
const ComponentKind& kind_of() {
    static const ComponentKind kind{
        component_type_name<T>(),
        +[]() -> std::unique_ptr<Component> { return std::make_unique<T>(); }, MomentsOf<T>::value};
    return kind;
}

/// The one copy of a tag, kept for the whole process.
const std::string& shared_tag(std::string_view tag);
const std::string& untagged();

/// One record per (name, maker) pair for the whole process, so components made from scene files
/// share theirs as template-made ones do. The name must outlive the process's components. The
/// first request for a pair settles its moments.
const ComponentKind& lasting_kind(std::string_view name, std::unique_ptr<Component> (*make_blank)(),
                                  OwnMoments own);
}  // namespace detail

/// The components an object owns, in attachment order. The first few sit inside the object, so
/// making or destroying a typical object allocates nothing for them.
class OwnedComponents {
  public:
    using Item = std::unique_ptr<Component>;

    OwnedComponents() = default;
    OwnedComponents(const OwnedComponents&) = delete;
    OwnedComponents& operator=(const OwnedComponents&) = delete;
    /// First to last, as a vector would.
    ~OwnedComponents();

    [[nodiscard]] std::span<const Item> items() const {
        // The inline count first: it shares the object's first cache line, the spilled list does
        // not, and most objects never spill.
        if (inline_count_ != 0 || spilled_.empty()) {
            return {inline_.data(), inline_count_};
        }
        return spilled_;
    }
    [[nodiscard]] std::size_t size() const { return items().size(); }
    [[nodiscard]] bool empty() const { return size() == 0; }
    [[nodiscard]] auto begin() const { return items().begin(); }
    [[nodiscard]] auto end() const { return items().end(); }

    void push_back(Item item) {
        if (spilled_.empty() && inline_count_ < kInline) {
            inline_[inline_count_++] = std::move(item);
            return;
        }
        spill(std::move(item));
    }
    /// Takes the component out, keeping the others in order; null when it is not here.
    Item take(const Component& component);
    /// Frees every component, first to last, each out of the list before it goes, so a
    /// destructor that looks at its object's components finds no freed one.
    void clear();

  private:
    static constexpr std::size_t kInline = 2;

    void spill(Item item);

    std::array<Item, kInline> inline_{};
    std::size_t inline_count_ = 0;
    std::vector<Item> spilled_;  ///< All of them, once more came than fit inline.
};

/// The live objects of a sibling list (an object's children, or the roots) as they stood when it
/// was asked for. A loop over it may make, move and destroy objects: those added meanwhile are not
/// visited, those destroyed meanwhile are skipped, and the end of the frame is the first moment
/// the list it reads is shortened or anything in it freed. Keep it no longer than the frame.
class SiblingView {
  public:
    class iterator {
      public:
        using value_type = SceneObject*;
        using difference_type = std::ptrdiff_t;
        using reference = SceneObject*;
        using pointer = void;
        using iterator_category = std::forward_iterator_tag;

        iterator() = default;
        iterator(const std::vector<SceneObject*>* list, std::size_t at, std::size_t end)
            : list_(list), at_(at), end_(end) {
            skip_gaps();
        }
        SceneObject* operator*() const { return (*list_)[at_]; }
        iterator& operator++() {
            ++at_;
            skip_gaps();
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }

      private:
        void skip_gaps();

        const std::vector<SceneObject*>* list_ = nullptr;
        std::size_t at_ = 0;
        std::size_t end_ = 0;
    };
    using const_iterator = iterator;
    using value_type = SceneObject*;

    explicit SiblingView(const std::vector<SceneObject*>& list) : list_(&list), end_(list.size()) {}

    [[nodiscard]] iterator begin() const { return {list_, 0, end_}; }
    [[nodiscard]] iterator end() const { return {list_, end_, end_}; }
    /// Counts the live ones: linear in the list.
    [[nodiscard]] std::size_t size() const;
    [[nodiscard]] bool empty() const { return begin() == end(); }
    /// The index-th live object; nullptr past the end.
    [[nodiscard]] SceneObject* operator[](std::size_t index) const;
    [[nodiscard]] std::vector<SceneObject*> to_vector() const { return {begin(), end()}; }
    friend bool operator==(const SiblingView& view, const std::vector<SceneObject*>& list) {
        return view.to_vector() == list;
    }

  private:
    const std::vector<SceneObject*>* list_;
    std::size_t end_;
};

/// An object placed in a scene: name, tag, active flag, transform, ordered children and components.
/// Owned by the engine; game code keeps ObjectRef handles, never pointers, across frames.
class SceneObject {
  public:
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();

    // From the same pooled storage as components: making and destroying objects is frequent.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    [[nodiscard]] ObjectId id() const { return id_; }
    [[nodiscard]] Engine& engine() const { return engine_; }

    [[nodiscard]] const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    /// "Untagged" until set.
    [[nodiscard]] const std::string& tag() const {
        return tag_ != nullptr ? *tag_ : detail::untagged();
    }
    void set_tag(std::string_view tag) { tag_ = &detail::shared_tag(tag); }
    [[nodiscard]] bool compare_tag(std::string_view tag) const { return this->tag() == tag; }

    [[nodiscard]] bool active_self() const { return active_self_; }
    [[nodiscard]] bool active_in_hierarchy() const {
        for (const SceneObject* at = this; at != nullptr; at = at->parent_) {
            if (!at->active_self_ || at->destroyed_ || at->template_root_) {
                return false;
            }
        }
        return true;
    }
    /// Shows or hides the object; components below it are enabled or disabled in turn.
    void set_active(bool active);
    /// Templates never run and are not found by searches; copies of them are ordinary objects.
    [[nodiscard]] bool is_template() const;
    [[nodiscard]] bool destroyed() const { return destroyed_; }

    [[nodiscard]] Transform& transform() { return transform_; }
    [[nodiscard]] const Transform& transform() const { return transform_; }

    [[nodiscard]] SceneObject* parent() const { return parent_; }
    [[nodiscard]] SceneObject& root();
    /// Live children in order, as a view a loop may make, move or destroy objects under. Destroying
    /// or moving a child leaves a gap in the list, closed at the end of a frame once gaps pile up,
    /// so neither costs anything in siblings.
    [[nodiscard]] SiblingView children() const { return SiblingView(children_); }
    [[nodiscard]] std::size_t child_count() const { return children().size(); }
    /// nullptr when out of range.
    [[nodiscard]] SceneObject* child(std::size_t index) const;
    /// Re-parents this object, appended after the new parent's children. nullptr makes it a root.
    void set_parent(SceneObject* parent, bool keep_world_placement = true);
    /// Finds a descendant by a slash-separated path of names, inactive ones included.
    [[nodiscard]] SceneObject* find_child(std::string_view path) const;
    /// Path from the scene root, for messages ("Canvas/LevelComplete").
    [[nodiscard]] std::string path() const;

    /// Keeps this object's root alive when another scene replaces the current one.
    void keep_across_loads();
    [[nodiscard]] bool kept_across_loads() const;

    template <class T>
    T& add_component() {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>();
        T& added = *component;
        attach(std::move(component), detail::kind_of<T>());
        return added;
    }
    /// Adds a component made elsewhere (scene files); `make_blank` builds another of the same kind
    /// for copies.
    /// `own` says which per-frame moments the kind has bodies for, when the maker knows.
    Component& add_component(std::unique_ptr<Component> component, std::string_view type_name,
                             std::unique_ptr<Component> (*make_blank)(), OwnMoments own = {});

    template <class T>
    [[nodiscard]] T* get_component() const {
        for (const auto& component : components_) {
            if (auto* typed = dynamic_cast<T*>(component.get());
                typed != nullptr && !component->destroyed()) {
                return typed;
            }
        }
        return nullptr;
    }
    template <class T>
    [[nodiscard]] std::vector<T*> get_components() const {
        std::vector<T*> found;
        for (const auto& component : components_) {
            if (auto* typed = dynamic_cast<T*>(component.get());
                typed != nullptr && !component->destroyed()) {
                found.push_back(typed);
            }
        }
        return found;
    }
    /// This object first, then its descendants depth-first, without recursion.
    template <class T>
    [[nodiscard]] T* get_component_in_children(bool include_inactive = false) const {
        if (!include_inactive && !active_in_hierarchy()) {
            return nullptr;
        }
        if (T* own = get_component<T>(); own != nullptr || children_.empty()) {
            return own;
        }
        std::vector<const SceneObject*> pending;
        const auto push_children = [&](const SceneObject& object) {
            for (auto it = object.children_.rbegin(); it != object.children_.rend(); ++it) {
                if (*it != nullptr && !(*it)->destroyed_ &&
                    (include_inactive || (*it)->active_self_)) {
                    pending.push_back(*it);
                }
            }
        };
        push_children(*this);
        while (!pending.empty()) {
            const SceneObject* at = pending.back();
            pending.pop_back();
            if (T* found = at->get_component<T>(); found != nullptr) {
                return found;
            }
            push_children(*at);
        }
        return nullptr;
    }
    template <class T>
    [[nodiscard]] T* get_component_in_parent() const {
        for (const SceneObject* at = this; at != nullptr; at = at->parent_) {
            if (T* found = at->get_component<T>(); found != nullptr) {
                return found;
            }
        }
        return nullptr;
    }
    /// Components in attachment order, destroyed ones excluded.
    [[nodiscard]] std::vector<Component*> components() const;
    /// Visits the components in attachment order, destroyed ones excluded, without making a list:
    /// for walks that look at every object each frame. `visit` takes a `Component&`; the walk
    /// rereads the list at each step, so one it adds to or shortens is safe, though it may then
    /// see a component twice or pass one over.
    template <class Visit>
    void for_each_component(Visit&& visit) const {
        for (std::size_t at = 0; at < components_.size(); ++at) {
            Component& component = *components_.items()[at];
            if (!component.destroyed()) {
                visit(component);
            }
        }
    }
    /// First component whose type name matches.
    [[nodiscard]] Component* get_component_by_type_name(std::string_view type_name) const;

  private:
    friend class Engine;       // runs the object's lifecycle and keeps its flags
    friend class ObjectWorld;  // keeps its place in the sibling lists and its id
    friend class Transform;    // forgets the cached world values below it, down the children

    SceneObject(Engine& engine, ObjectId id, std::string_view name);
    void close_gaps();
    /// Appends to a sibling list (children or roots), noting the place for O(1) removal.
    static void join_siblings(std::vector<SceneObject*>& list, SceneObject& object) {
        object.sibling_index_ = static_cast<std::uint32_t>(list.size());
        list.push_back(&object);
    }
    /// Leaves a gap (nullptr) where the object was; returns false when the list has no such place
    /// (teardown has emptied it).
    static bool leave_gap(std::vector<SceneObject*>& list, const SceneObject& object) {
        if (object.sibling_index_ >= list.size()) {
            return false;
        }
        // Only joining and closing gaps place an object, and both note its place, so the place is
        // written without being read: in a big world that read is a trip to memory.
        assert(list[object.sibling_index_] == &object);
        list[object.sibling_index_] = nullptr;
        return true;
    }
    static void close_gaps(std::vector<SceneObject*>& list);
    Component& attach(std::unique_ptr<Component> component, const ComponentKind& kind);

    // What destroying and freeing an object touch comes first, together.
    Engine& engine_;
    ObjectId id_;
    bool active_self_ = true;
    bool destroyed_ = false;
    bool kept_ = false;
    bool template_root_ = false;
    std::uint32_t sibling_index_ = 0;  ///< Place in the parent's children or the roots.
    SceneObject* parent_ = nullptr;
    OwnedComponents components_;
    std::vector<SceneObject*> children_;
    /// Gaps in `children_` that destroyed or moved children left.
    std::size_t destroyed_children_ = 0;
    std::string name_;
    /// Tags are few and shared by many objects, so each object points at the one copy of its tag;
    /// null is "Untagged", so making an object builds no tag.
    const std::string* tag_ = nullptr;
    Transform transform_;
};

inline void SiblingView::iterator::skip_gaps() {
    const std::size_t limit = std::min(end_, list_ != nullptr ? list_->size() : 0);
    while (at_ < limit && ((*list_)[at_] == nullptr || (*list_)[at_]->destroyed())) {
        ++at_;
    }
    if (at_ >= limit) {
        at_ = end_;
    }
}

inline std::size_t SiblingView::size() const {
    std::size_t count = 0;
    for (auto it = begin(); it != end(); ++it) {
        ++count;
    }
    return count;
}

inline SceneObject* SiblingView::operator[](std::size_t index) const {
    for (SceneObject* object : *this) {
        if (index-- == 0) {
            return object;
        }
    }
    return nullptr;
}

}  // namespace sortie::engine
