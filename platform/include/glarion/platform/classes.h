// Object model of the platform layer: objects, persistent objects, components
// with owners, notify events and string lists.
#pragma once

#include <functional>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace platform {

// Root of the object model: not copyable, destroyed through its virtual
// destructor; objects are passed by pointer.
class TObject {
public:
    TObject() = default;  // nothing to set up
    TObject(const TObject&) = delete;  // objects are not copied: TPersistent::Assign copies settings
    TObject& operator=(const TObject&) = delete;  // not copied either
    virtual ~TObject() = default;  // virtual, so deleting through a base pointer is safe
};

// Handler of an event, called with the object that fired it; an empty
// function is no handler.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// An object whose settings can be copied into another of its kind.
class TPersistent : public TObject {
public:
    // Copies the settings of Source into this object when Source is of a kind
    // it knows; any other Source, nullptr or this object itself is ignored
    // unless a class says otherwise. The base class copies nothing.
    virtual void Assign(const TPersistent* Source);
};

// States of a component: csDesigning, in a form designer. The component
// keeps that state as TComponent::Designing.
enum class TComponentStateFlag : uint8_t { csDesigning = 1 };

// A component is owned by its owner, which destroys it unless it was freed
// (deleted) first; deleting a component removes it from its owner's list.
class TComponent : public TPersistent {
public:
    // A component owned by AOwner (added to the end of its list), or by
    // nobody when AOwner is nullptr.
    explicit TComponent(TComponent* AOwner);
    // Deletes the owned components, the last added first, then leaves the
    // owner's list.
    ~TComponent() override;

    TComponent* Owner() const { return FOwner; }  // the owner given at construction, or nullptr
    // The owned components, in the order they were added; Index from 0 to
    // ComponentCount() - 1, unchecked.
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const { return FComponents[static_cast<size_t>(Index)]; }

    // The component's name, empty at first; any text is taken.
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    // A number for the application's own use, 0 at first; the component
    // never reads it.
    intptr_t Tag() const { return FTag; }
    void SetTag(intptr_t Value) { FTag = Value; }

    // True while the component sits in a form designer; false at first.
    bool Designing() const { return FDesigning; }
    void SetDesigning(bool Value) { FDesigning = Value; }

private:
    void InsertComponent(TComponent* C) { FComponents.push_back(C); }
    void RemoveComponent(TComponent* C);

    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    std::string FName;
    intptr_t FTag = 0;
    bool FDesigning = false;
};

// An ordered list of strings.
class TStrings : public TPersistent {
public:
    virtual int Count() const = 0;  // the number of strings
    // The string at Index, from 0 to Count() - 1; SetStrings replaces it.
    virtual const std::string& Strings(int Index) const = 0;
    virtual void SetStrings(int Index, const std::string& S) = 0;
    virtual int Add(const std::string& S) = 0;  // appends S; returns its index
    virtual void Clear() = 0;  // removes every string
    std::string Text() const;  // the lines, each followed by a line break
    // Replaces the strings with those of Source when it is another TStrings;
    // anything else, and the list itself, is ignored.
    void Assign(const TPersistent* Source) override;
};

// A string list held in memory. Strings and SetStrings raise std::out_of_range
// for an Index outside 0 to Count() - 1.
class TStringList : public TStrings {
public:
    int Count() const override { return static_cast<int>(FItems.size()); }
    const std::string& Strings(int Index) const override { return FItems.at(static_cast<size_t>(Index)); }
    void SetStrings(int Index, const std::string& S) override { FItems.at(static_cast<size_t>(Index)) = S; }
    int Add(const std::string& S) override;
    void Clear() override { FItems.clear(); }

private:
    std::vector<std::string> FItems;
};

}  // namespace platform

#pragma GCC visibility pop
