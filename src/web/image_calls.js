// Drive C as a disk image, beside the calls of page_calls.js
// (DriveImages.cpp); each returns '' or why it failed. Straight to the
// exports, as a run may be suspended meanwhile.
(function() {
  function withTexts(texts, call) {
    const pointers = texts.map(text => allocateUTF8(text));
    try {
      return call(pointers) === 0 ? '' : UTF8ToString(Module['_vt3_image_message']());
    } finally {
      pointers.forEach(pointer => _free(pointer));
    }
  }
  Module['vt3']['imageOfTree'] = function(directory, image, megabytes) {
    return withTexts([directory, image],
                     ([d, i]) => Module['_vt3_image_of_tree'](d, i, megabytes || 32));
  };
  Module['vt3']['treeOfImage'] = function(image, directory) {
    return withTexts([image, directory], ([i, d]) => Module['_vt3_tree_of_image'](i, d));
  };
})();
