// Object model of the platform layer: objects, persistent objects, components
// with owners, notify events and string lists.
#pragma once

#include <functional>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace platform {

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// An object whose settings can be copied into another of its kind.
class TPersistent : public TObject {
public:
    virtual void Assign(const TPersistent* Source);
};

enum class TComponentStateFlag : uint8_t { csDesigning = 1 };

// A component is owned by its owner, which destroys it unless it was freed
// (deleted) first; deleting a component removes it from its owner's list.
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const { return FComponents[static_cast<size_t>(Index)]; }

    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    intptr_t Tag() const { return FTag; }
    void SetTag(intptr_t Value) { FTag = Value; }

    // True while the component sits in a form designer.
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
    virtual int Count() const = 0;
    virtual const std::string& Strings(int Index) const = 0;
    virtual void SetStrings(int Index, const std::string& S) = 0;
    virtual int Add(const std::string& S) = 0;
    virtual void Clear() = 0;
    std::string Text() const;  // the lines, each followed by a line break
    void Assign(const TPersistent* Source) override;
};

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
