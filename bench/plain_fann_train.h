#ifndef PLAIN_FANN_TRAIN_H
#define PLAIN_FANN_TRAIN_H

#ifdef __cplusplus
extern "C" {
#endif

/* The baseline of the training benchmark, and the reference that
   test_training holds the training run to: FANN used directly, as a C
   program would. Creates a 3-3-1 network with the forecast's settings,
   seeds rand() right before the weights are drawn, trains `passes` passes
   over `count` samples in order, copies the 16 final weights into
   `weights` (the order of fann_get_connection_array) and frees the network.
   Returns 0, or -1 when the network cannot be created. */
int plain_fann_train(const float *inputs, const float *outputs, int count, int passes, unsigned seed,
                     float *weights, int weightCount);

#ifdef __cplusplus
}
#endif

#endif
