// The demonstration pictures: road signs and small road scenes, drawn from
// scratch. None is larger than the picture band of the small screen (240 x 92).
#pragma once

#include "picture_canvas.h"
#include "study/screen_geometry.h"

enum class PictureKind {
  None, SpeedLimit, NoEntry, Stop, MainRoad, GiveWay, Danger, Parking, Direction,
  TrafficLight, Crossroads, RailwayCrossing, Overtaking, PedestrianCrossing
};

constexpr int MaxPictureWidth = PictureBandWidth;
constexpr int MaxPictureHeight = PictureBandHeight;

// variant: the number of a speed limit, the arrow of a direction sign
// (0 straight, 1 right, 2 left), the lit lamp of a traffic light (0 red,
// 1 yellow, 2 green), the side the second car comes from at a crossroads
// (0 right, 1 left).
Canvas DrawDemoPicture(PictureKind kind, int variant);
