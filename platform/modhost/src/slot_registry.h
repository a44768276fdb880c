#pragma once
// The slots registered with __Init_CD_Later__ and the interface they point to.

namespace mh {

struct Interface;

namespace slots {

// Publishes the interface: every registered slot, and every later one, gets it.
void publish(Interface* iface);
// Empties every registered slot; later registrations stay empty.
void withdraw();
Interface* current();

}  // namespace slots
}  // namespace mh
