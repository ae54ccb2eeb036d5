/*
 * Trains a 3-3-1 FANN network directly on flat float arrays and copies its final weights out.
 * Seeding rand() just before the weight draw makes the same seed give the same starting weights,
 * and every pass walks the samples in order.
 */
#include "plain_fann_train.h"

#include <floatfann.h>

#include <stdlib.h>

int plain_fann_train(const float *inputs, const float *outputs, int count, int passes, unsigned seed,
                     float *weights, int weightCount)
{
    struct fann *ann = fann_create_standard(3, 3, 3, 1);
    if (!ann)
        return -1;
    /* Seeded here, right before the draw, so no other rand() call can shift the starting weights. */
    srand(seed);
    fann_randomize_weights(ann, -0.5f, 0.5f);
    fann_set_learning_rate(ann, 0.7f);
    fann_set_learning_momentum(ann, 0.0f);
    fann_set_activation_steepness_hidden(ann, 0.5f);
    fann_set_activation_steepness_output(ann, 0.5f);
    fann_set_activation_function_hidden(ann, FANN_SIGMOID);
    fann_set_activation_function_output(ann, FANN_SIGMOID);

    for (int pass = 0; pass < passes; ++pass) {
        /* Sample i reads three inputs from inputs[3 * i]; with count 2, sample 1 takes
           inputs[3..5] and outputs[1]. */
        for (int i = 0; i < count; ++i)
            fann_train(ann, (fann_type *)&inputs[3 * i], (fann_type *)&outputs[i]);
    }

    unsigned total = fann_get_total_connections(ann);
    struct fann_connection *connections = malloc(total * sizeof *connections);
    if (connections) {
        fann_get_connection_array(ann, connections);
        /* Copies no more than weightCount weights, whatever total is. */
        for (unsigned i = 0; i < total && (int)i < weightCount; ++i)
            weights[i] = connections[i].weight;
        free(connections);
    }
    fann_destroy(ann);
    return 0;
}
