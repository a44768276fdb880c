#pragma once
// The command console's commands on the properties panel, for tests:
//   "trackdesk.properties" -> "key=value" texts: clip (0: none), frame (the
//                             clip's source frame the fields are at, -1: none),
//                             keys (how many keyframes), easing (of the key at
//                             the playhead, 0 linear … 3 ease in/out, -1: no key
//                             there), and each field by its name ("x", "width",
//                             "volume", …) with its value as shown
//   "trackdesk.properties" set <field> <value> | click <button> | easing <0…3>:
//                             a value typed and entered, a button
//                             ("add_key", "remove_key", "previous_key",
//                             "next_key") clicked, an interpolation picked ->
//                             true when there was such a thing to use
#include <functional>

namespace mh {
class Commands;
struct Interface;
}  // namespace mh

namespace trackdesk {

class PropertiesPanel;

void addPropertiesCommands(mh::Commands* commands, std::function<PropertiesPanel*()> panel);
void removePropertiesCommands(mh::Interface* host);

}  // namespace trackdesk
