/*
 * Implements ownership between components and copying between string lists. A component enters its
 * owner's list on construction and leaves it on destruction, so deleting an owner deletes what it
 * still owns.
 */
#include <glarion/platform/classes.h>

#include <algorithm>

namespace platform {

void TPersistent::Assign(const TPersistent*) {}

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {
    if (FOwner) FOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Destroy owned components last-created first; each one unhooks itself.
    while (!FComponents.empty()) delete FComponents.back();
    if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::RemoveComponent(TComponent* C) {
    auto it = std::find(FComponents.begin(), FComponents.end(), C);
    if (it != FComponents.end()) FComponents.erase(it);
}

// Ends each string with a newline, the last included: "a", "b" gives "a\nb\n".
std::string TStrings::Text() const {
    std::string s;
    for (int i = 0; i < Count(); ++i) {
        s += Strings(i);
        s += '\n';
    }
    return s;
}

void TStrings::Assign(const TPersistent* Source) {
    auto* src = dynamic_cast<const TStrings*>(Source);
    // Self-assignment must stop here, since Clear would empty the source before the copy.
    if (!src || src == this) return;
    Clear();
    for (int i = 0; i < src->Count(); ++i) Add(src->Strings(i));
}

int TStringList::Add(const std::string& S) {
    FItems.push_back(S);
    return Count() - 1;
}

}  // namespace platform
