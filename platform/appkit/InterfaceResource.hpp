// Interface resources: what the platform keeps in a nib (the objects of an
// application's interface and the connections between them), kept here as
// a small property list in the bundle's resources, NAME.plist. Loading one
// makes its objects and connects them, the least of what the platform's
// nib loading does that an application needs:
//
//   Delegate   (dictionary, optional) the application's delegate:
//       Class    the name of a class in the registry of classes
//                (ClassRegistry.hpp), made with its default constructor
//       Outlets  (dictionary, optional) property name -> the Name of a
//                window; each is set through key-value coding
//                (MessageSending.hpp), so the class registers the property
//   Windows    (list, optional) windows, each shown at launch:
//       Name     what outlets call it
//       Title    its title
//       Frame    its content rectangle: [x, y, width, height]
//       Style    (list, optional) "Titled", "Closable", "Miniaturizable",
//                "Resizable"; borderless without any
//       Text     (list, optional) the lines it shows, top to bottom
//   MainMenu   (list, optional) the menus of the menu bar, the application
//              menu first, each with a Title and Items: a separator
//              ({Separator: true}) or a command with a Title, an Action
//              (a message name such as "terminate:", sent to the
//              application or its delegate) and a KeyEquivalent (optional)
#pragma once

#include <vector>

#include "platform/base/Result.hpp"
#include "platform/foundation/Object.hpp"

namespace ns {

class Menu;
class Window;

// The objects a loaded interface resource made. The windows are hidden
// until shown.
struct Interface {
    Ref<Object> delegate;
    std::vector<Ref<Window>> windows;
    Ref<Menu> mainMenu;
};

// The interface described by the property list at path, or why it cannot
// be loaded: missing, not a property list, an entry of the wrong kind, a
// class that is not registered, an outlet the class does not have.
Result<Interface> loadInterface(const Ref<String>& path);

}  // namespace ns
