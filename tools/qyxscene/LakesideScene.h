#ifndef QYXMEDIA_LAKESIDESCENE_H
#define QYXMEDIA_LAKESIDESCENE_H

#include <string>
#include <vector>

#include "core/Pointer.h"
#include "scene/SceneNode.h"
#include "tools/qyxscene/MediaPictures.h"

namespace QyxMedia
{

// The shipped scene: a lake at dusk with a cabin on its shore, a forest round it, a diver
// bird circling over the water, music and the sounds of the evening, watched through camera
// sets that glide between views. Every texture and sound it names is listed in
// textures and sounds (stored names, "Textures\\grass.jpg").
// The ground's light map: the low sun on every slope, and the shadows of the hills.
PictureFile MakeGroundLightPicture();

Qyx::Pointer<Qyx::SceneNode> MakeLakesideScene(std::vector<std::string>& textures, std::vector<std::string>& sounds);

}

#endif
