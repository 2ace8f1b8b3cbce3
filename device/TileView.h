#pragma once
// How a tablet's tile can be seen, as the window reports it (TDevice::SetTileViews):
// the tile's pictures are paced by it.
//   Large, Compact  in view, paced by the link's budget; a compact tile at half a large
//                   one's share
//   Hidden          scrolled out of view or in a minimised window: a picture only rarely
enum class TTileView { Large, Compact, Hidden };
