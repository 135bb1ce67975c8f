// The shortcut component: one shell link to a program, saved into the current user's shell
// folders that its flags choose.
//
// Needs COM initialised on the calling thread as a single-threaded apartment (the
// application object does it); used on that thread only.
#pragma once

#include <optional>
#include <string>

#include "classlib/Component.h"

namespace installer {

class TLink : public classlib::TComponent {
 public:
  using TComponent::TComponent;

  // What a form stores for the component, in the order the form reader hands it back;
  // a property without a stored value is left alone.
  struct Stored {
    std::optional<std::string> FileName{}, LinkName{}, Arguments{};
    std::optional<bool> _Desktop{}, _Programs{}, _MenuStart{}, _SendTo{}, _StartUp{}, _Favorites{};
  };
  void Load(const Stored& stored);

  // Makes the shortcut in every chosen folder. FileName and LinkName must be set, else a
  // stop box says so and nothing happens. LinkName gains ".lnk" unless it ends in that
  // already, in any case. A save that fails is passed over; EOleSysError and
  // EIntfCastError (no shell link), ERegistryException (a shell-folder value that is no
  // text) leave the call, the last with the links of the folders served before it made.
  void CreateLinks();

  // Which shell folders get the link, served in the order Desktop, SendTo, Programs,
  // Start Menu, Startup, Favorites.
  bool _Desktop = false;
  bool _Programs = false;
  bool _SendTo = false;
  bool _StartUp = false;
  bool _Favorites = false;
  bool _MenuStart = false;
  // The program the link starts (a full path); its folder becomes the working folder.
  std::string FileName;
  // The link's file name.
  std::string LinkName;
  std::string Arguments;
};

}  // namespace installer
