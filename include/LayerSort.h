#ifndef LAYERSORT_H
#define LAYERSORT_H

/*
 * libLayerSort: an SVM text classifier for Chinese text.
 *
 * A host starts the library with a data folder (the folder holding "Data")
 * and an encoding code, adds training texts under class names to an
 * instance, trains it, loads the training result and classifies texts, and
 * gets back the winning class name or every class that won a pairwise
 * contest with its votes. Each instance is a handle (an int); LayerSort_Init
 * creates handle 0 with 1000 features. An instance's files lie in
 * "<data folder>/Data/LayerSort/" and begin with "Channel<handle>_", so an
 * instance trained in an earlier run can be loaded without training again.
 *
 * Encoding codes: 0 GBK; 1 UTF-8 (training and classification texts are
 * converted to GBK; invalid UTF-8 is refused); -1 each text's encoding is
 * detected (GBK, UTF-8 or Big5). Class names and file names are never
 * converted: a class name comes back byte for byte as it was given.
 *
 * Returned strings belong to the library; the host never frees them. A
 * classification result stays valid until the next classification on the
 * same handle, so different handles may classify from different threads at
 * once. One handle serves one call at a time.
 *
 * Every failure sets the last error text (LayerSort_GetLastErrorMsg) and
 * writes a line to the day's error file, "<yyyymmdd>.err" in what was the
 * working folder when the library wrote its first log line.
 */

#ifdef __cplusplus
extern "C" {
#endif

/* ---- start and instances ---- */

/* Starts the library: the segmenter from sDataFolder's "Data" (null or
 * empty: the working folder) and, for code 1, the UTF-8 tables; creates
 * "Data/LayerSort/" when missing and instance 0. 1 on success; 0 on
 * failure (nothing stays started) or when already started. */
int LayerSort_Init(const char* sDataFolder, int nEncoding);

/* Stops the library after the calls in flight have ended; every handle
 * goes away. A later LayerSort_Init starts anew. */
void LayerSort_Exit(void);

/* A new instance selecting at most nFeatureCount features (at most 1000;
 * larger or negative counts become 1000). The new handle, counting up
 * from 0 and never reused; -1 when the library is not started. */
int LayerSort_NewInstance(int nFeatureCount);

/* Destroys the instance. 1 for a handle the library gave out (also one
 * deleted already), 0 otherwise. */
int LayerSort_DeleteInstance(int nHandle);

/* ---- training ---- */

/* Adds a training text (in the library's encoding) under a class name
 * (any bytes but NUL, not empty; at most 32,767 classes per instance).
 * 1 on success; 0 for an unknown handle, a null, empty or undecodable
 * text or class name, a text over 8 MB, or once the instance has trained
 * or loaded. */
int LayerSort_AddTrain(const char* sClassName, const char* sText, int nHandle);

/* LayerSort_AddTrain with the content of a file; 0 also when the file
 * cannot be read or is empty. */
int LayerSort_AddTrainFile(const char* sClassName, const char* sFilename, int nHandle);

/* Selects features, trains the SVM and writes the instance's files. 1 on
 * success; 0 for an unknown handle, no texts, fewer than two classes, no
 * feature (a feature occurs in five texts or more) or a file that cannot be
 * written; the instance's earlier files then stay as they were. Progress
 * lines go to standard output. */
int LayerSort_Train(int nHandle);

/* Loads the instance's files (features, model, class names). 1 on success;
 * 0 for an unknown handle or a missing or damaged file, in which case what
 * the instance had loaded before stays in use. */
int LayerSort_LoadTrainResult(int nHandle);

/* Writes the feature report (GBK text) to sFilename. 1 on success, 0 for
 * an unknown handle or a file that cannot be written. */
int LayerSort_ExportFeatures(const char* sFilename, int nHandle);

/* ---- classification ---- */

/* The winning class name of a text (in the library's encoding); "" when
 * nothing is loaded, the text is null, over 8 MB or cannot be decoded, or
 * no class wins; null for an unknown handle. */
const char* LayerSort_Classify(const char* sText, int nHandle);

/* Every class that won a pairwise contest, most votes first (ties in the
 * model's class order), each as its name followed by "/%.2f##" with its
 * votes: "A/2.00##B/1.00##". "" and null as for LayerSort_Classify. */
const char* LayerSort_ClassifyEx(const char* sText, int nHandle);

/* As LayerSort_Classify and LayerSort_ClassifyEx on a file's content; ""
 * also when the file cannot be read or is empty. */
const char* LayerSort_ClassifyFile(const char* sFilename, int nHandle);
const char* LayerSort_ClassifyExFile(const char* sFilename, int nHandle);

/* ---- errors and internals ---- */

/* The last error text: UTF-8 under code 1, else GBK or ASCII. Never null. */
const char* LayerSort_GetLastErrorMsg(void);

/* The instance object of a handle, for C++ code built with the library's
 * sources; null for a deleted or unknown handle. */
struct CSVMTextClassifier;
struct CSVMTextClassifier* GetWorker(int nHandle);

#ifdef __cplusplus
}
#endif

#endif
