// The OSMesa yardstick. A display list holds the mesh, so a frame costs what drawing costs.

#include "llvmpipe.h"

#ifdef ZOLT_BENCH_OSMESA

#include <GL/gl.h>
#include <GL/osmesa.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

struct LlvmpipeScene {
  OSMesaContext context;
  std::vector<unsigned char> pixels;
  GLuint lists;  // one display list an object
  int count;
  bool cleared;
};

namespace {

LlvmpipeScene the_scene;  // one at a time

}  // namespace

LlvmpipeScene* llvmpipe_open(const Object3D* objects, int count, bool smooth) {
  if (!getenv("LP_NUM_THREADS")) setenv("LP_NUM_THREADS", "0", 1);  // the calling thread alone
  LlvmpipeScene* scene = &the_scene;
  scene->pixels.assign(320 * 200 * 4, 0);
  scene->lists = 0;
  scene->count = count;
  scene->cleared = false;
  scene->context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
  if (!scene->context ||
      !OSMesaMakeCurrent(scene->context, scene->pixels.data(), GL_UNSIGNED_BYTE, 320, 200)) {
    llvmpipe_close(scene);
    return nullptr;
  }
  glViewport(0, 0, 320, 200);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The renderer's projection: 177.75 pixels per unit of x / z, 142.8 of y / z, z_near 40;
  // view z grows away from the camera, which OpenGL counts the other way.
  glFrustum(-40 * 160 / 177.75, 40 * 160 / 177.75, -40 * 100 / 142.8, 40 * 100 / 142.8, 40, 1e6);
  glScalef(1, 1, -1);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  const GLfloat light[4] = {-1, -1, -1, 0};  // from where the renderer's light comes
  glLightfv(GL_LIGHT0, GL_POSITION, light);
  glShadeModel(smooth ? GL_SMOOTH : GL_FLAT);
  scene->lists = glGenLists(count);
  for (int o = 0; o < count; ++o) {
    const Object3D& object = objects[o];
    glNewList(scene->lists + o, GL_COMPILE);
    for (int32_t i = 0; i < object.polygon_count; ++i) {
      const Polygon& p = object.polygons[i];
      glBegin(GL_POLYGON);
      for (uint16_t k = 0; k < p.vertex_count; ++k) {
        const int32_t* v = object.vertices[p.indices[k]];
        const int16_t* n = smooth ? object.vertex_normals[p.indices[k]] : p.normal;
        glNormal3f(n[0] / 1024.0f, n[1] / 1024.0f, n[2] / 1024.0f);
        glVertex3f(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
      }
      glEnd();
    }
    glEndList();
  }
  return scene;
}

void llvmpipe_draw(LlvmpipeScene* scene, int i, const float (*matrix)[4]) {
  if (!scene->cleared) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  scene->cleared = true;
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(&matrix[0][0]);  // row vectors row by row are column vectors column by column
  glCallList(scene->lists + i);
}

void llvmpipe_finish(LlvmpipeScene* scene) {
  glFinish();
  scene->cleared = false;
}

void llvmpipe_close(LlvmpipeScene* scene) {
  if (!scene) return;
  if (scene->lists) glDeleteLists(scene->lists, scene->count);
  if (scene->context) OSMesaDestroyContext(scene->context);
  scene->lists = 0;
  scene->context = nullptr;
}

double llvmpipe_seconds(const Object3D* objects, int count, bool smooth, int threads,
                        int64_t frames, void (*turn)(void*), void* data) {
  int channel[2];
  if (pipe(channel) != 0) return 0;
  const pid_t child = fork();
  if (child < 0) {
    close(channel[0]);
    close(channel[1]);
    return 0;
  }
  if (child == 0) {
    // The child touches nothing of the parent's but the objects, and leaves at once.
    close(channel[0]);
    setenv("LP_NUM_THREADS", std::to_string(threads > 1 ? threads : 0).c_str(), 1);
    double seconds = 0;
    if (LlvmpipeScene* gl = llvmpipe_open(objects, count, smooth)) {
      const auto start = std::chrono::steady_clock::now();
      for (int64_t f = 0; f < frames; ++f) {
        turn(data);
        for (int k = 0; k < count; ++k) llvmpipe_draw(gl, k, objects[k].transform.matrix);
        llvmpipe_finish(gl);
      }
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      llvmpipe_close(gl);
    }
    const bool sent = write(channel[1], &seconds, sizeof seconds) == sizeof seconds;
    _exit(sent ? 0 : 1);
  }
  close(channel[1]);
  double seconds = 0;
  if (read(channel[0], &seconds, sizeof seconds) != sizeof seconds) seconds = 0;
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return seconds;
}

#else

double llvmpipe_seconds(const Object3D*, int, bool, int, int64_t, void (*)(void*), void*) {
  return 0;
}
LlvmpipeScene* llvmpipe_open(const Object3D*, int, bool) {
  return nullptr;
}
void llvmpipe_draw(LlvmpipeScene*, int, const float (*)[4]) {}
void llvmpipe_finish(LlvmpipeScene*) {}
void llvmpipe_close(LlvmpipeScene*) {}

#endif
