// The base of every component: an owner and a name.
//
// Components live as members of their owner (a form holds its controls and components by
// value), so the owner does not delete them; it only knows them, in creation order, and a
// component leaves its owner's list when it goes.
#pragma once

#include <string>
#include <vector>

namespace classlib {

class TComponent {
 public:
  explicit TComponent(TComponent* owner = nullptr);
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  virtual ~TComponent();

  TComponent* Owner() const { return owner_; }
  const std::vector<TComponent*>& Components() const { return components_; }

  std::string Name;
  int Tag = 0;

 private:
  TComponent* owner_;
  std::vector<TComponent*> components_;
};

}  // namespace classlib
