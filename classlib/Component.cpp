/*
 * Keeps each owner and its owned components linked both ways; whichever is destroyed first removes
 * the other's pointer to it.
 */
#include "classlib/Component.h"

#include <algorithm>

namespace classlib {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  for (TComponent* c : components_) c->owner_ = nullptr;
  if (owner_) std::erase(owner_->components_, this);
}

}  // namespace classlib
