// The import worker's answer, checked against docs/mesh-stream.md by a decoder written from
// that page alone: models read by assimpjs as the worker reads them, and refusals.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import vm from 'node:vm';
import { createRequire } from 'node:module';

const require = createRequire(new URL('../../web/package.json', import.meta.url));
const assimpjs = require('assimpjs');
// Loaded as the worker's importScripts loads it: a classic script that sets self.ZoltMeshStream.
const worker = { self: {}, TextEncoder, TextDecoder, BigInt, DataView, Uint8Array, Math, Number, Array, String, Error, JSON };
vm.runInNewContext(fs.readFileSync(new URL('../../web/mesh_stream.js', import.meta.url), 'utf8'), worker);
const MeshStream = worker.self.ZoltMeshStream;

// Decodes a stream as the format says, failing on anything it does not allow.
function decode(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  assert.equal(new TextDecoder().decode(bytes.subarray(0, 4)), 'ZMSH');
  assert.equal(view.getUint16(4, true), 1);
  const kind = view.getUint16(6, true);
  assert.equal(view.getBigUint64(8, true), BigInt(bytes.length - 16));
  let at = 16;
  const u32 = () => { const v = view.getUint32(at, true); at += 4; return v; };
  const i32 = () => { const v = view.getInt32(at, true); at += 4; return v; };
  if (kind === 2) {
    const result = i32(), error = i32(), length = u32();
    assert.ok(length <= 1024);
    const text = new TextDecoder('utf-8', { fatal: true }).decode(bytes.subarray(at, at + length));
    assert.equal(at + length, bytes.length);
    assert.ok(!text.includes('\0'));
    return { kind, result, error, text };
  }
  assert.equal(kind, 1);
  const up = u32(), subdivision = u32(), texturesUnread = u32();
  assert.ok(up <= 6 && subdivision >= 1);
  const colours = [];
  for (let n = u32(); n > 0; --n) {
    const c = [0, 1, 2].map(() => { const v = view.getFloat32(at, true); at += 4; return v; });
    assert.ok(c.every((v) => v >= 0 && v <= 1));
    colours.push(c);
  }
  const vertices = [];
  for (let n = u32(); n > 0; --n) {
    const p = [0, 1, 2].map(() => { const v = view.getFloat64(at, true); at += 8; return v; });
    assert.ok(p.every(Number.isFinite));
    vertices.push(p);
  }
  const faces = [];
  for (let n = u32(); n > 0; --n) {
    const colour = u32(), corners = u32();
    assert.ok(colour === 0xffffffff || colour < colours.length);
    assert.ok(corners >= 1);
    const indices = [];
    for (let k = 0; k < corners; ++k) indices.push(u32());
    assert.ok(indices.every((i) => i < vertices.length));
    faces.push({ colour, indices });
  }
  assert.equal(at, bytes.length, 'nothing follows the last face');
  return { kind, up, subdivision, texturesUnread, colours, vertices, faces };
}

// What the worker does with the files of one drop.
async function readAsWorker(files) {
  const ajs = await assimpjs();
  return MeshStream.readModel(ajs, files.map(([name, text]) => ({ name, bytes: new TextEncoder().encode(text) })));
}

test('an OBJ with its material: positions, faces and the material colour in linear light', async () => {
  const stream = decode(await readAsWorker([
    ['cube.obj', 'mtllib cube.mtl\nv 0 0 0\nv 2 0 0\nv 2 2 0\nv 0.1 2 0\nusemtl red\nf 1 2 3 4\n'],
    ['cube.mtl', 'newmtl red\nKd 0.8 0.1 0.1\n'],
  ]));
  assert.equal(stream.vertices.length, 4);
  assert.deepEqual(stream.vertices[2], [2, 2, 0]);
  // Assimp's floats, as the desktop's reader sends them, not the decimals of the file.
  assert.deepEqual(stream.vertices[3], [Math.fround(0.1), 2, 0]);
  assert.ok(stream.faces.length >= 1);
  const colour = stream.colours[stream.faces[0].colour];
  assert.ok(Math.abs(colour[0] - MeshStream.srgbToLinear(0.8)) < 1e-6);
  assert.ok(Math.abs(colour[1] - MeshStream.srgbToLinear(0.1)) < 1e-6);
});

test('a model without a material gets the default grey, and node transformations apply', async () => {
  // A glTF triangle whose node moves it 10 along x; its colours would be linear already.
  const positions = Buffer.from(new Float32Array([0, 0, 0, 1, 0, 0, 0, 1, 0]).buffer).toString('base64');
  const gltf = JSON.stringify({
    asset: { version: '2.0' }, scene: 0, scenes: [{ nodes: [0] }],
    nodes: [{ mesh: 0, translation: [10, 0, 0] }],
    meshes: [{ primitives: [{ attributes: { POSITION: 0 } }] }],
    buffers: [{ byteLength: 36, uri: `data:application/octet-stream;base64,${positions}` }],
    bufferViews: [{ buffer: 0, byteLength: 36 }],
    accessors: [{ bufferView: 0, componentType: 5126, count: 3, type: 'VEC3', min: [0, 0, 0], max: [1, 1, 0] }],
  });
  const stream = decode(await readAsWorker([['moved.gltf', gltf]]));
  assert.equal(stream.faces.length, 1);
  assert.ok(stream.vertices.some((p) => p[0] === 11 && p[1] === 0));
  assert.ok(stream.vertices.every((p) => p[0] >= 10));
  assert.ok(stream.faces.every((f) => f.colour === 0xffffffff || stream.colours[f.colour]));
});

test('a file that cannot be read as a model is a refusal with its reason', async () => {
  const triangle = ['triangle.obj', 'v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n'];
  const cases = [
    [[['notes.xyz1', 'nothing']], 'damaged, or not a model format ZOLT reads'],
    // Only the model is read as one, never a file that came with it.
    [[['notes.xyz1', 'nothing'], triangle], 'damaged, or not a model format ZOLT reads'],
    [[['cut.stl', 'solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0\n']],
      'damaged, or not a model format ZOLT reads'],
    // A binary PLY far shorter than its counts makes assimpjs itself trap.
    [[['short.ply', 'ply\nformat binary_little_endian 1.0\nelement vertex 1000\nproperty float x\n' +
      'property float y\nproperty float z\nelement face 10\nproperty list uchar int vertex_indices\nend_header\nabc']],
      'the reader crashed'],
    [[['notes.obj', 'this is not a model\n']], 'no polygons'],
    [[['empty.stl', '']], 'empty file'],
  ];
  for (const [files, reason] of cases) {
    const stream = decode(await readAsWorker(files));
    assert.equal(stream.kind, 2, files[0][0]);
    assert.equal(stream.result, -6);
    assert.equal(stream.text, reason, files[0][0]);
  }
});

test('the file\'s name tells the colours\' light and the formats that are always +Z up', () => {
  const cases = [['a.obj', false, 0], ['a.GLTF', true, 0], ['a.glb', true, 0], ['a.3mf', false, 5], ['a.Blend', false, 5]];
  for (const [name, linear, up] of cases) assert.deepEqual({ ...MeshStream.formatOf(name) }, { linear, up }, name);
});

test('a refusal\'s reason is cut to 1024 bytes on a whole character', () => {
  for (const reason of ['x'.repeat(2000), 'é'.repeat(1000), 'a\0b']) {
    const stream = decode(MeshStream.refusal(reason));
    assert.ok(new TextEncoder().encode(stream.text).length <= 1024);
    assert.ok(reason.replace(/\0/g, '').startsWith(stream.text));
  }
});

test('a scene with no faces, or a coordinate that is not a number, is refused', () => {
  assert.throws(() => MeshStream.fromScene({ meshes: [], rootnode: {} }), /no polygons/);
  for (const bad of [NaN, null, '1']) { // JSON has no NaN: a writer may give null or text
    const scene = { meshes: [{ vertices: [0, 0, 0, 1, 0, 0, bad, 1, 0], faces: [[0, 1, 2]] }], rootnode: { meshes: [0] } };
    assert.throws(() => MeshStream.fromScene(scene), /bad coordinate/, String(bad));
  }
});
