#pragma once
// Mesa's llvmpipe through OSMesa as a yardstick for the frame pass: the same mesh drawn into
// a 320x200 picture with the same projection, back faces culled, a depth buffer and the
// fixed-function light (flat or smooth shading). Built only when OSMesa is found at
// configure time; otherwise llvmpipe_open always gives null and llvmpipe_seconds 0.

#include "model/object.h"

struct LlvmpipeScene;

// Compiles the polygons of up to two objects for drawing; null when there is no OSMesa or
// no context.
LlvmpipeScene* llvmpipe_open(const Object3D* objects, int count, bool smooth);
// Draws object i with its matrix (row vectors, as Transform::matrix); the first of a
// frame clears the picture.
void llvmpipe_draw(LlvmpipeScene* scene, int i, const float (*matrix)[4]);
// Waits until the frame is drawn.
void llvmpipe_finish(LlvmpipeScene* scene);
void llvmpipe_close(LlvmpipeScene* scene);
// The seconds llvmpipe takes for `frames` frames on `threads` threads (1 draws on the
// calling thread): before each frame turn(data) moves the objects, which are then drawn
// with their matrices. llvmpipe fixes its threads once a process, so each count is timed
// in a child process of its own; 0 when it could not be timed.
double llvmpipe_seconds(const Object3D* objects, int count, bool smooth, int threads,
                        int64_t frames, void (*turn)(void*), void* data);
