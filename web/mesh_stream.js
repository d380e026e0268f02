// The mesh stream (docs/mesh-stream.md) of a scene that assimpjs read, as the page's import
// worker hands it to the program: positions with the nodes' transformations applied, each
// face with its material's colour (or the average of its vertex colours) in linear light.
// Assimp keeps numbers in single precision and its JSON writes them shortest, so they are
// read back as the very floats the desktop's reader sends.
// A classic script: the worker loads it with importScripts, node's tests with require.
(function (exports) {
  'use strict';

  const MAGIC = [0x5a, 0x4d, 0x53, 0x48]; // "ZMSH"
  const KIND_MESH = 1;
  const KIND_REFUSAL = 2;
  const NO_COLOUR = 0xffffffff; // the default grey
  const REFUSAL_TEXT_MAX = 1024;
  const LOAD_UNREADABLE = -6;

  function srgbToLinear(v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 1;
    return v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
  }

  // A growing little-endian byte buffer.
  class Writer {
    constructor() {
      this.bytes = new Uint8Array(1024);
      this.view = new DataView(this.bytes.buffer);
      this.length = 0;
    }
    room(n) {
      if (this.length + n <= this.bytes.length) return;
      let size = this.bytes.length * 2;
      while (size < this.length + n) size *= 2;
      const grown = new Uint8Array(size);
      grown.set(this.bytes.subarray(0, this.length));
      this.bytes = grown;
      this.view = new DataView(grown.buffer);
    }
    u16(v) { this.room(2); this.view.setUint16(this.length, v, true); this.length += 2; }
    u32(v) { this.room(4); this.view.setUint32(this.length, v >>> 0, true); this.length += 4; }
    i32(v) { this.room(4); this.view.setInt32(this.length, v, true); this.length += 4; }
    u64(v) { this.room(8); this.view.setBigUint64(this.length, BigInt(v), true); this.length += 8; }
    f32(v) { this.room(4); this.view.setFloat32(this.length, v, true); this.length += 4; }
    f64(v) { this.room(8); this.view.setFloat64(this.length, v, true); this.length += 8; }
    raw(b) { this.room(b.length); this.bytes.set(b, this.length); this.length += b.length; }
    done() { return this.bytes.slice(0, this.length); }
  }

  function withHeader(kind, body) {
    const w = new Writer();
    w.raw(MAGIC);
    w.u16(1);
    w.u16(kind);
    w.u64(body.length);
    w.raw(body);
    return w.done();
  }

  // A refusal: the reason shown to the user, cut to whole characters within 1024 bytes.
  function refusal(reason, result = LOAD_UNREADABLE) {
    let text = new TextEncoder().encode(String(reason).replace(/\0/g, ''));
    if (text.length > REFUSAL_TEXT_MAX) {
      let end = REFUSAL_TEXT_MAX;
      while (end > 0 && (text[end] & 0xc0) === 0x80) --end;
      text = text.slice(0, end);
    }
    const w = new Writer();
    w.i32(result);
    w.i32(0);
    w.u32(text.length);
    w.raw(text);
    return withHeader(KIND_REFUSAL, w.done());
  }

  function property(material, key) {
    for (const p of material.properties || []) if (p.key === key) return p.value;
    return undefined;
  }

  // A material's colour index in colours, or NO_COLOUR for the importer's stand-in material
  // and materials without a colour.
  function materialColour(material, linear, colours) {
    if (!material || property(material, '?mat.name') === 'DefaultMaterial') return NO_COLOUR;
    const c = property(material, '$clr.diffuse') || property(material, '$clr.base');
    if (!Array.isArray(c) || c.length < 3) return NO_COLOUR;
    const f = linear ? (v) => (v > 0 ? Math.min(v, 1) : 0) : srgbToLinear;
    colours.push([f(Math.fround(c[0])), f(Math.fround(c[1])), f(Math.fround(c[2]))]);
    return colours.length - 1;
  }

  function multiply(a, b) { // row-major 4x4
    const m = new Array(16);
    for (let r = 0; r < 4; ++r) {
      for (let c = 0; c < 4; ++c) {
        let s = 0;
        for (let k = 0; k < 4; ++k) s += a[4 * r + k] * b[4 * k + c];
        m[4 * r + c] = s;
      }
    }
    return m;
  }

  const IDENTITY = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
  const UP_POS_Z = 5;

  // What the file's name tells of it: glTF keeps colours in linear light; Blender and 3MF
  // files are always +Z up (Assimp's JSON does not carry the up axis an FBX file states).
  function formatOf(name) {
    return { linear: /\.(gltf|glb)$/i.test(name), up: /\.(blend|3mf)$/i.test(name) ? UP_POS_Z : 0 };
  }

  // The scene as assimp's JSON gives it to the mesh stream, for a file of that format
  // (formatOf). Throws on a scene that holds nothing to show.
  function fromScene(scene, format = {}) {
    const linear = !!format.linear;
    const single = (v) => (typeof v === 'number' ? Math.fround(v) : NaN); // null is no number
    const meshes = scene.meshes || [];
    const materials = scene.materials || [];
    const colours = [];
    const materialIndex = materials.map((m) => materialColour(m, linear, colours));
    const positions = [];
    const faces = [];
    const visit = (node, parent) => {
      const m = multiply(parent, Array.isArray(node.transformation) ? node.transformation : IDENTITY);
      for (const index of node.meshes || []) {
        const mesh = meshes[index];
        if (!mesh || !Array.isArray(mesh.vertices)) continue;
        const base = positions.length / 3;
        const v = mesh.vertices;
        for (let i = 0; i + 2 < v.length; i += 3) {
          const x = single(v[i]), y = single(v[i + 1]), z = single(v[i + 2]);
          positions.push(single(m[0] * x + m[1] * y + m[2] * z + m[3]), single(m[4] * x + m[5] * y + m[6] * z + m[7]),
            single(m[8] * x + m[9] * y + m[10] * z + m[11]));
        }
        const count = Math.floor(v.length / 3);
        const vertexColours = Array.isArray(mesh.colors) && Array.isArray(mesh.colors[0]) ? mesh.colors[0] : null;
        const own = materialIndex[mesh.materialindex] ?? NO_COLOUR;
        for (const face of mesh.faces || []) {
          if (!Array.isArray(face) || face.length === 0) continue;
          if (face.some((i) => !Number.isInteger(i) || i < 0 || i >= count)) continue;
          let colour = own;
          if (vertexColours) { // the face's corners averaged, in linear light
            const sum = [0, 0, 0];
            for (const i of face) for (let k = 0; k < 3; ++k) sum[k] += srgbToLinear(Math.fround(vertexColours[4 * i + k]));
            colours.push(sum.map((s) => s / face.length));
            colour = colours.length - 1;
          }
          faces.push([colour, face.map((i) => base + i)]);
        }
      }
      for (const child of node.children || []) visit(child, m);
    };
    if (scene.rootnode) visit(scene.rootnode, IDENTITY);
    if (faces.length === 0) throw new Error('no polygons');
    if (!positions.every(Number.isFinite)) throw new Error('bad coordinate');

    const w = new Writer();
    w.u32(format.up || 0); // 0: none stated
    w.u32(1); // textured faces are not cut: the page shows material colours
    w.u32(0);
    w.u32(colours.length);
    for (const c of colours) for (const v of c) w.f32(v);
    w.u32(positions.length / 3);
    for (const p of positions) w.f64(p);
    w.u32(faces.length);
    for (const [colour, corners] of faces) {
      w.u32(colour);
      w.u32(corners.length);
      for (const c of corners) w.u32(c);
    }
    return withHeader(KIND_MESH, w.done());
  }

  // What the import worker answers for a model file and the files beside it that it may name
  // (the model first): its mesh stream, or a refusal that says why, in the desktop reader's
  // words where assimpjs tells as much (it gives no reason of its own). ajs is the loaded
  // assimpjs. Only the model itself is read as a model; the others are there for it to open.
  function readModel(ajs, files) {
    try {
      const [model, ...others] = files;
      if (model.bytes.length === 0) return refusal('empty file');
      const beside = new Map(others.map((f) => [f.name, f.bytes]));
      const result = ajs.ConvertFile(model.name, 'assjson', new Uint8Array(model.bytes),
        (name) => beside.has(name), (name) => beside.get(name));
      if (!result.IsSuccess() || result.FileCount() === 0) return refusal('damaged, or not a model format ZOLT reads');
      const scene = JSON.parse(new TextDecoder().decode(result.GetFile(0).GetContent()));
      return fromScene(scene, formatOf(model.name));
    } catch (error) { // a damaged file that makes assimpjs's WebAssembly trap
      if (error && error.name === 'RuntimeError') return refusal('the reader crashed');
      return refusal(error && error.message ? error.message : 'the reader failed');
    }
  }

  exports.formatOf = formatOf;
  exports.fromScene = fromScene;
  exports.readModel = readModel;
  exports.refusal = refusal;
  exports.srgbToLinear = srgbToLinear;
})(typeof module !== 'undefined' ? module.exports : (self.ZoltMeshStream = {}));
