// Undelete: brings back the most recent deletion recorded on the network's undelete stack. A node
// comes back with the links that went with it, a link deleted on its own comes back alone. Every
// step looks only at the top of the stack and at the restored elements, never at the whole network.
// (The two edit steps that give the Insert key a meaning of their own, Node Restore and the new-node
// step of Link Split, live in the edit session; the window runs this in every other case.)
#pragma once

#include "editing/EditResult.h"
#include "model/Network.h"
#include "model/WindowSettings.h"

namespace zan {

// Undoes the newest deletion that can still be undone and takes its record off the stack. Records
// that no longer describe a deleted element (it was brought back another way) or that cannot be
// carried out (a retired link, a link whose end node is deleted) are dropped on the way. In Select
// Object mode (`selectObject`) a restored node also brings back the links that were deleted on
// their own. Marks the network modified when anything came back. Returns whether anything did.
bool UnDelete(TNetwork& net, TWindowSettings& window, bool selectObject, TEditResult& result);

// Marks a deleted node drawn again with its links (those deleted with it, or in Select Object mode
// any, whose other end is drawn; never a retired link) and brings its polygons up to date. Does
// not touch the undelete stack.
void UnDeleteNode(TNetwork& net, TWindowSettings& window, TNode& node, bool selectObject,
                  TEditResult& result);

// Marks a link deleted on its own drawn again, coming back with its end nodes from now on, with its
// shape points drawn and their polygons up to date. Does not touch the undelete stack.
void UnDeleteLink(TNetwork& net, TWindowSettings& window, TLinkValues& link, TEditResult& result);

} // namespace zan
