// The page's import worker: a dropped model of a format other than GEO and GEM is read here
// by assimpjs, apart from the page, so that a file that makes the reader run away costs only
// this worker, which the page stops. The answer is the model's mesh stream, or a refusal
// stream that says why; the program checks either as untrusted bytes.
/* global importScripts, assimpjs, ZoltMeshStream */
importScripts('lib/assimpjs/assimpjs.js', 'mesh_stream.js');

const ready = assimpjs({ locateFile: (name) => 'lib/assimpjs/' + name });

self.onmessage = async (event) => {
  const { name, files } = event.data;
  let stream;
  try {
    const ajs = await ready;
    const list = new ajs.FileList();
    for (const f of files) list.AddFile(f.name, new Uint8Array(f.bytes));
    const result = ajs.ConvertFileList(list, 'assjson');
    if (!result.IsSuccess() || result.FileCount() === 0) {
      stream = ZoltMeshStream.refusal('not a model format ZOLT reads');
    } else {
      const scene = JSON.parse(new TextDecoder().decode(result.GetFile(0).GetContent()));
      stream = ZoltMeshStream.fromScene(scene, /\.(gltf|glb)$/i.test(name));
    }
  } catch (error) {
    stream = ZoltMeshStream.refusal(error && error.message ? error.message : 'the reader failed');
  }
  self.postMessage({ stream }, [stream.buffer]);
};
