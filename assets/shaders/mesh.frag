// Material colour under the face's light, faded into the fog with distance.
in vec3 vWorld;
in vec2 vUv;
in vec3 vLight;

uniform vec4 uColor;
uniform float uEmissive; // 0: lit, 1: drawn at its own colour (trails, flashes)
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec3 uFogParams; // start, end, strength at the end

out vec4 fragColor;

void main() {
    vec3 light = mix(vLight, vec3(1.0), uEmissive);
    vec3 c = min(uColor.rgb * light, vec3(1.0));
    float d = distance(vWorld, uCameraPosition);
    float fog = clamp((d - uFogParams.x) / (uFogParams.y - uFogParams.x), 0.0, 1.0) * uFogParams.z;
    fragColor = vec4(mix(c, uFogColor, fog), uColor.a);
}
