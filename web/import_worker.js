// The page's import worker: a dropped model of a format other than GEO and GEM is read here
// by assimpjs, apart from the page, so that a file that makes the reader run away costs only
// this worker, which the page stops. The answer is the model's mesh stream, or a refusal
// stream that says why; the program checks either as untrusted bytes.
/* global importScripts, assimpjs, ZoltMeshStream */
importScripts('lib/assimpjs/assimpjs.js', 'mesh_stream.js');

const ready = assimpjs({ locateFile: (name) => 'lib/assimpjs/' + name });

self.onmessage = async (event) => {
  let stream;
  try {
    stream = ZoltMeshStream.readModel(await ready, event.data.files);
  } catch (error) { // assimpjs itself did not load
    stream = ZoltMeshStream.refusal(`the reader could not start: ${error && error.message}`);
  }
  self.postMessage({ stream }, [stream.buffer]);
};
